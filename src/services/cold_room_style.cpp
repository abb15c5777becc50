/*
 * Adds enlarged fonts and touch heights to the application's style sheet and can put the host's
 * sheet back. Applying saves the host's sheet and sets a flag that removing relies on, so the two
 * calls form a pair and repeating either one does nothing. The font helper shares only the point
 * size with them and touches no application state.
 */
#include "services/cold_room_style.h"

#include <QApplication>
#include <QFont>
#include <QFontInfo>

namespace korva::services {
namespace {

// The host's style sheet before ours was added; empty while ours is not applied.
QString* hostStyleSheet()
{
    static QString sheet;
    return &sheet;
}

bool g_applied = false;

} // namespace

QString coldRoomStyleSheet()
{
    const QString points = QStringLiteral("%1pt").arg(kColdRoomPointSize);
    const QString height = QStringLiteral("%1px").arg(kTouchHeight);
    const QString indicator = QStringLiteral("%1px").arg(kIndicatorSize);
    // The first arg call fills %1 to %3 in one pass with 14pt, 44px and 26px; the second fills the
    // remaining %4 with 96, giving min-width: 96px.
    return QStringLiteral(
               // Sizes that screens set larger on their own buttons stay: only dialogs made by Qt get
               // minimum sizes here, every push button gets padding that brings it to the height.
               "QPushButton { font-size: %1; padding: 10px 14px; }\n"
               "QMessageBox QPushButton, QInputDialog QPushButton, QDialogButtonBox QPushButton "
               "{ min-height: %2; min-width: %4px; }\n"
               "QToolBar QToolButton { font-size: %1; min-height: %2; }\n"
               "QCheckBox, QRadioButton { font-size: %1; min-height: %2; spacing: 8px; }\n"
               "QCheckBox::indicator, QRadioButton::indicator { width: %3; height: %3; }\n"
               "QMessageBox QLabel, QInputDialog QLabel { font-size: %1; }\n"
               "QInputDialog QLineEdit { font-size: %1; min-height: %2; }\n"
               "korva--control--FilterDialog QLabel, korva--control--FilterDialog QLineEdit { font-size: %1; }\n"
               "korva--control--FilterDialog QLineEdit { min-height: %2; }\n"
               "korva--services--TF_Erro QPlainTextEdit { font-size: %1; }\n"
               "korva--forms--TF_Preview QLabel { font-size: %1; }\n"
               "QToolBar QComboBox, QToolBar QLineEdit, QToolBar QGroupBox { font-size: %1; }\n"
               "QToolBar QComboBox, QToolBar QLineEdit { min-height: 36px; }\n")
        .arg(points, height, indicator)
        .arg(kTouchWidth);
}

void applyColdRoomStyle()
{
    if (g_applied || !qApp)
        return;
    *hostStyleSheet() = qApp->styleSheet();
    // Ours goes last because a later rule wins over an earlier one of equal specificity.
    qApp->setStyleSheet(hostStyleSheet()->isEmpty() ? coldRoomStyleSheet()
                                                    : *hostStyleSheet() + u'\n' + coldRoomStyleSheet());
    g_applied = true;
}

void removeColdRoomStyle()
{
    if (!g_applied)
        return;
    // Cleared even when the application object is already gone, so a later apply starts afresh.
    g_applied = false;
    if (qApp)
        qApp->setStyleSheet(*hostStyleSheet());
    hostStyleSheet()->clear();
}

bool isColdRoomStyleApplied() { return g_applied; }

QFont atLeastColdRoomSize(QFont font)
{
    // QFontInfo gives points even for a font set in pixels, where QFont's own point size is -1. A
    // 12-point font becomes 14, one of 27 stays.
    if (QFontInfo(font).pointSizeF() < kColdRoomPointSize)
        font.setPointSize(kColdRoomPointSize);
    return font;
}

} // namespace korva::services
