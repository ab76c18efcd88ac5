// SPDX-License-Identifier: MIT
#include "shell/toolkit/Accessibility.h"

#include "shell/toolkit/Announcer.h"
#include "shell/toolkit/PictureFrame.h"
#include "shell/toolkit/SecretTextBox.h"
#include "shell/toolkit/SecretTextBoxAccessible.h"

#include <QAccessibleWidget>
#include <QLabel>
#include <QWidget>

namespace Toolkit {
namespace {

// Shapes what Qt reports to assistive technology in two ways: a factory picks the interface for
// each widget, and an update handler rewrites text events before passing them on. The setup
// functions at the end leave dynamic properties on widgets, which the factory and the window
// interface read later. Qt keeps an interface once it is made, so a property that decides which
// one is made must be set before the first query.
constexpr char LabelledBy[] = "coingrabLabelledBy";

// A window whose accessible children are its shown controls only; Qt's
// own interface lists hidden ones too.
class ShownControlsWindow : public QAccessibleWidget {
public:
    explicit ShownControlsWindow(QWidget *window)
        : QAccessibleWidget(window, QAccessible::Window)
    {
    }

    int childCount() const override { return int(shownControls().size()); }

    // The index counts shown controls only, so it shifts as controls hide: with the first of three
    // hidden, index 0 is the second. An index out of range gives null.
    QAccessibleInterface *child(int index) const override
    {
        const QList<QWidget *> shown = shownControls();
        return index >= 0 && index < shown.size() ? QAccessible::queryAccessibleInterface(shown[index])
                                                  : nullptr;
    }

    // Must number children as child() does. A hidden control, or an object that is no widget, is
    // not in the list and gives -1.
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child ? int(shownControls().indexOf(qobject_cast<QWidget *>(child->object()))) : -1;
    }

    // The window's heading, if it has one, labels it.
    QList<QPair<QAccessibleInterface *, QAccessible::Relation>> relations(
        QAccessible::Relation match) const override
    {
        auto relations = QAccessibleWidget::relations(match);
        auto *label = qobject_cast<QWidget *>(widget()->property(LabelledBy).value<QObject *>());
        // The match argument is a set of flags, so the label is added only when labels are among
        // the relations asked for.
        if ((match & QAccessible::Label) && label && !label->isHidden())
            relations.append({QAccessible::queryAccessibleInterface(label), QAccessible::Label});
        return relations;
    }

private:
    QList<QWidget *> shownControls() const
    {
        QList<QWidget *> shown;
        const auto children = widget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        // isHidden() rather than !isVisible(): controls of a window not yet shown still count
        // unless they were hidden themselves. Child windows, such as dialogs, are left out.
        for (QWidget *control : children)
            if (!control->isWindow() && !control->isHidden())
                shown.append(control);
        return shown;
    }
};

constexpr char ShownControlsOnly[] = "coingrabShownControlsOnly";
constexpr char Heading[] = "coingrabHeading";

QAccessibleInterface *accessibleFor(const QString & /*className*/, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    // The property is read only here, when the interface is made; setting it later does not change
    // an interface that already exists.
    if (widget->isWindow() && widget->property(ShownControlsOnly).toBool())
        return new ShownControlsWindow(widget);
    if (auto *box = qobject_cast<SecretTextBox *>(widget))
        return new SecretTextBoxAccessible(box);
    if (qobject_cast<PictureFrame *>(widget))
        return new QAccessibleWidget(widget, QAccessible::Graphic);
    if (qobject_cast<Announcer *>(widget))
        return new QAccessibleWidget(widget, QAccessible::Notification);
    if (widget->property(Heading).toBool())
        return new QAccessibleWidget(widget, QAccessible::Heading);
    // Null leaves the widget to Qt's other factories.
    return nullptr;
}

// The handler installed before maskSecretText: normally none, and then
// Qt hands an event to the screen reader's bridge.
QAccessible::UpdateHandler previousHandler = nullptr;

void maskSecretText(QAccessibleEvent *event);

// While any handler is installed Qt gives the bridge nothing, so the
// handler steps aside to pass an event on.
void passOn(QAccessibleEvent *event)
{
    // With maskSecretText still installed, updateAccessibility would call it again without end. It
    // is put back straight after, so that the next event is masked too.
    QAccessible::installUpdateHandler(previousHandler);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(maskSecretText);
}

// Qt's text events of a masked line edit carry the characters typed; for a
// secret box whose text does not show, masked or in a hidden window, each
// goes on as a copy that carries only circles. An
// object's destroyed event comes from ~QWidget (Qt 6.11), when the parts
// of its own class are gone: it goes on untouched.
void maskSecretText(QAccessibleEvent *event)
{
    if (event->type() == QAccessible::ObjectDestroyed) {
        passOn(event);
        return;
    }
    const auto *box = qobject_cast<const SecretTextBox *>(event->object());
    if (!box || SecretTextBoxAccessible::showsText(box)) {
        passOn(event);
        return;
    }
    QAccessibleInterface *target = event->accessibleInterface();
    switch (event->type()) {
    case QAccessible::TextInserted: {
        const auto *inserted = static_cast<QAccessibleTextInsertEvent *>(event);
        QAccessibleTextInsertEvent copy(target, inserted->changePosition(),
                                        SecretTextBoxAccessible::masked(inserted->textInserted()));
        copy.setCursorPosition(inserted->cursorPosition());
        passOn(&copy);
        return;
    }
    case QAccessible::TextRemoved: {
        const auto *removed = static_cast<QAccessibleTextRemoveEvent *>(event);
        QAccessibleTextRemoveEvent copy(target, removed->changePosition(),
                                        SecretTextBoxAccessible::masked(removed->textRemoved()));
        copy.setCursorPosition(removed->cursorPosition());
        passOn(&copy);
        return;
    }
    case QAccessible::TextUpdated: {
        const auto *updated = static_cast<QAccessibleTextUpdateEvent *>(event);
        QAccessibleTextUpdateEvent copy(target, updated->changePosition(),
                                        SecretTextBoxAccessible::masked(updated->textRemoved()),
                                        SecretTextBoxAccessible::masked(updated->textInserted()));
        copy.setCursorPosition(updated->cursorPosition());
        passOn(&copy);
        return;
    }
    default:
        passOn(event);
        return;
    }
}

} // namespace

void installAccessibility()
{
    QAccessible::installFactory(accessibleFor);
    const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(maskSecretText);
    // On a repeated call the handler returned is maskSecretText itself; keeping it as the previous
    // one would make passOn call it endlessly.
    if (previous != maskSecretText)
        previousHandler = previous;
}

void showOnlyShownControls(QWidget *window)
{
    window->setProperty(ShownControlsOnly, true);
}

void labelWindow(QWidget *window, QWidget *label)
{
    // Stored as a QObject pointer, the type that relations() asks the property for.
    window->setProperty(LabelledBy, QVariant::fromValue<QObject *>(label));
}

QLabel *makeHeading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Before the caption: setting it makes Qt ask for the interface.
    label->setProperty(Heading, true);
    label->setText(text);
    // The name is a copy of this caption; a later setText alone would leave it as it is.
    label->setAccessibleName(text);
    return label;
}

} // namespace Toolkit
