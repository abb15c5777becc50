#pragma once

#include <QString>

class QFont;

namespace korva::services {

// Sizes of the module's windows for a gloved hand in the cold room: text of at least 14 points and
// buttons, boxes and fields at least 44 pixels high.
inline constexpr int kColdRoomPointSize = 14;
inline constexpr int kTouchHeight = 44;
inline constexpr int kTouchWidth = 96;
inline constexpr int kIndicatorSize = 26;

// The module's style sheet: message boxes and their buttons, the login dialogs, toolbar buttons,
// check boxes, radio buttons and fields of dialogs. Fonts that screens set larger on their own
// labels stay as they are.
QString coldRoomStyleSheet();

// Adds the module's style sheet to the application's, once; removeColdRoomStyle takes it out again
// and leaves the host's own style sheet as it was.
void applyColdRoomStyle();
void removeColdRoomStyle();
bool isColdRoomStyleApplied();

// The font with at least the cold-room point size (a pixel-sized font is measured in points).
QFont atLeastColdRoomSize(QFont font);

} // namespace korva::services
