// SPDX-License-Identifier: MIT
#include "shell/toolkit/Accessibility.h"

#include "shell/toolkit/PictureFrame.h"

#include <QAccessibleWidget>
#include <QLabel>
#include <QWidget>

namespace Toolkit {
namespace {

// A window whose accessible children are its shown controls only; Qt's
// own interface lists hidden ones too.
class ShownControlsWindow : public QAccessibleWidget {
public:
    explicit ShownControlsWindow(QWidget *window)
        : QAccessibleWidget(window, QAccessible::Window)
    {
    }

    int childCount() const override { return int(shownControls().size()); }

    QAccessibleInterface *child(int index) const override
    {
        const QList<QWidget *> shown = shownControls();
        return index >= 0 && index < shown.size() ? QAccessible::queryAccessibleInterface(shown[index])
                                                  : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child ? int(shownControls().indexOf(qobject_cast<QWidget *>(child->object()))) : -1;
    }

private:
    QList<QWidget *> shownControls() const
    {
        QList<QWidget *> shown;
        const auto children = widget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        for (QWidget *control : children)
            if (!control->isWindow() && !control->isHidden())
                shown.append(control);
        return shown;
    }
};

// Orca reads a notification out when it is shown, by its name.
class Notification : public QAccessibleWidget {
public:
    explicit Notification(QLabel *label)
        : QAccessibleWidget(label, QAccessible::Notification)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return static_cast<QLabel *>(widget())->text();
        return QAccessibleWidget::text(kind);
    }
};

constexpr char ShownControlsOnly[] = "coingrabShownControlsOnly";
constexpr char ReadOutWhenShown[] = "coingrabReadOutWhenShown";

QAccessibleInterface *accessibleFor(const QString & /*className*/, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    if (widget->isWindow() && widget->property(ShownControlsOnly).toBool())
        return new ShownControlsWindow(widget);
    if (qobject_cast<PictureFrame *>(widget))
        return new QAccessibleWidget(widget, QAccessible::Graphic);
    if (auto *label = qobject_cast<QLabel *>(widget); label && label->property(ReadOutWhenShown).toBool())
        return new Notification(label);
    return nullptr;
}

} // namespace

void installAccessibility()
{
    QAccessible::installFactory(accessibleFor);
}

void showOnlyShownControls(QWidget *window)
{
    window->setProperty(ShownControlsOnly, true);
}

void readOutWhenShown(QLabel *label)
{
    label->setProperty(ReadOutWhenShown, true);
}

} // namespace Toolkit
