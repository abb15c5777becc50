#pragma once

#include "forms/tf_global_form5.h"

class QAction;
class QMenu;

namespace korva::forms {

// Plain screens with a "&Sair" button: Esc anywhere on the form goes the same way as the button,
// Enter moves to the next control (grids move to their next column, memos keep the key).
class TF_Single_Form5 : public TF_Global_Form5 {
    Q_OBJECT
public:
    explicit TF_Single_Form5(QWidget* parent = nullptr);

    QToolButton* B_Sair = nullptr;
    QMenu* PopupMenu3 = nullptr;
    QAction* Sair1 = nullptr;

    // Lets the open screens finish their pending layout and painting; descendants with a
    // creation step of their own call it from there.
    virtual void FormCreate();
    virtual void B_SairClick();
    void Sair1Click();

protected:
    bool previewKey(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Puts a button before "&Sair", which stays last.
    QToolButton* insertToolButton(const QString& objectName, const QString& caption,
                                  const QString& hint = {});
};

} // namespace korva::forms
