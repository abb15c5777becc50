#pragma once

class QWidget;

namespace korva::forms {

// What an operator reads from a step away, gloves on: no text of the screen under this size.
inline constexpr int kLeastOperatorPoints = 12;

// Raises every text of `root` and its descendants that is shown under `points` (captions, fields,
// group titles, grids with their headers, the items a combo box drops down) to `points`; larger
// texts stay as they are. A font set on a container does not reach the controls inside its
// frames and group boxes once a style sheet is in force, so each control gets its own.
void raiseSmallFonts(QWidget* root, int points = kLeastOperatorPoints);

} // namespace korva::forms
