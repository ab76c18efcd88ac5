// SPDX-License-Identifier: MIT
// What assistive technology sees of the program's windows: only the
// controls that are shown (a taken coin pile and the hidden number box are
// not there), each picture frame as a graphic with its own name, headings,
// a message told at once as a notification, and of a masked secret box
// never a character.
#pragma once

class QLabel;
class QString;
class QWidget;

namespace Toolkit {

// Installs the program's accessibility interfaces, and the update handler
// that masks what a secret box's events carry; once per process, after any
// handler of a test's, which then gets each event as the bridge would.
void installAccessibility();

// Makes `window` list only its shown controls to assistive technology;
// called by each window in its constructor, before anything asks.
void showOnlyShownControls(QWidget *window);

// Makes `label` the label of `window` (one that lists only its shown
// controls), which a screen reader says with its caption as it opens.
void labelWindow(QWidget *window, QWidget *label);

// A label that assistive technology sees as a heading, named by its caption.
QLabel *makeHeading(const QString &text, QWidget *parent);

} // namespace Toolkit
