#pragma once

class QDialog;

// The language module's dialog templates stack every control in one column
// at fixed places. These give a loaded template the look of a dialog made
// for its content.
namespace tsw {

// Each label's '&' marks the mnemonic of the control it names: the label
// becomes the buddy of the next control that takes the focus, and a label
// that names none loses the mark instead of showing it.
void ConnectMnemonics(QDialog &dialog);

// Lays the controls out by what they are: a caption with the field it
// names on one row, a value with the scroll bar that steps it as one
// control, an edit with its browse button, the dialog's buttons on a row of
// their own, in two columns when one would be too tall; the dialog takes
// the size of its content.
void LayOutTemplateControls(QDialog &dialog);

// For a dialog whose code places some controls itself: the dialog shrinks
// to the room its controls take.
void FitTemplateToControls(QDialog &dialog);

} // namespace tsw
