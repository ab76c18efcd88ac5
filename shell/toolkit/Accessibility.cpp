// SPDX-License-Identifier: MIT
#include "shell/toolkit/Accessibility.h"

#include "shell/toolkit/PictureFrame.h"

#include <QAccessibleWidget>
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

constexpr char ShownControlsOnly[] = "coingrabShownControlsOnly";

QAccessibleInterface *accessibleFor(const QString & /*className*/, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    if (widget->isWindow() && widget->property(ShownControlsOnly).toBool())
        return new ShownControlsWindow(widget);
    if (qobject_cast<PictureFrame *>(widget))
        return new QAccessibleWidget(widget, QAccessible::Graphic);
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

} // namespace Toolkit
