#pragma once

#include <QFont>

class QAbstractItemView;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QToolBar;
class QToolButton;
class QTreeView;
class QWidget;

namespace qs {

// Scaling of item views: height is the row height at the design DPI.
void ScaleListBoxItemHeight(QListView& listBox, int height);
// Rows, the header (21 at design DPI) and every visible column's width.
void ScaleVirtualTree(QTreeView& tree, int height);
// Row height of a view whose delegate is the stock one (replaced by a small
// subclass); a custom delegate can read the "defaultNodeHeight" property.
void setDefaultRowHeight(QAbstractItemView& view, int height);

// The suite's flat look.
void StylePanel(QFrame& panel);
// A list or tree whose frame shows the keyboard focus in the highlight colour.
void StyleFocusFrame(QFrame& view);
// A label whose link acts as a button ("Clear", "Check All"): with the
// keyboard it shows the tool buttons' focus ring round its caption.
void StyleLinkButton(QLabel& label);
// Every label below parent whose link the keyboard reaches.
void StyleLinkButtons(QWidget& parent);
void StyleEdit(QLineEdit& edit);
void StyleHeaderLabel(QLabel& label, const QFont& reference);
void StyleHeaderToolButton(QToolButton& button, const QFont& reference);
void StyleToolButton(QToolButton& button, bool colourFont);
// The trimmed caption with one trailing blank, centred.
void PadButtonCaption(QToolButton& button);
void StyleToolbar(QToolBar& toolbar, bool colourFont);
// The width the bar needs for its visible controls and margins, plus
// extraWidth (negative counts as 0).
int GetToolbarWidth(QToolBar& toolbar, int extraWidth);

} // namespace qs
