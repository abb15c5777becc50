#pragma once

#include "services/form_dialog.h"
#include <functional>

class QAction;
class QComboBox;
class QGraphicsItem;
class QGraphicsView;
class QLabel;
class QMenu;
class QPrinter;
class QPrintPreviewWidget;
class QToolBar;
class QToolButton;

namespace korva::forms {

class TNumEdit;

// The report preview window ("Visualização"): pages of a report with page and zoom controls.
// The report is painted on the printer the viewer hands over, page after page.
class TF_Preview : public services::FormDialog {
    Q_OBJECT
public:
    using Report = std::function<void(QPrinter* printer)>;

    explicit TF_Preview(QWidget* parent = nullptr);
    ~TF_Preview() override;

    // Attaches the report and shows the window modally (maximised).
    int Execute(Report report);
    // Attaches the report without showing (generation waits for the page edit's first focus).
    void setReport(Report report) { m_report = std::move(report); }

    QPrintPreviewWidget* ppViewer1 = nullptr;
    QLabel* L_Status = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QToolButton* B_Sair = nullptr;
    QToolButton* B_Imprime = nullptr;
    QToolButton* B_Primeira = nullptr;
    QToolButton* B_Anterior = nullptr;
    QToolButton* B_Proxima = nullptr;
    QToolButton* B_Ultima = nullptr;
    TNumEdit* NumEdit1 = nullptr;
    QComboBox* AdrockComboBox1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Imprime1 = nullptr;
    QAction* IrParaPagina1 = nullptr;
    QAction* Zoom1 = nullptr;
    QAction* Sair1 = nullptr;
    bool Executed = false;

    int currentPage() const;
    int pageCount() const;
    void goToPage(int page);
    // Handles the page edit's navigation keys; true when the key was used.
    bool pageEditKey(int key, Qt::KeyboardModifiers modifiers);
    void applyZoom(int item);
    void generate();

protected:
    void showEvent(QShowEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildToolBar();
    void buildMenu();
    void updatePageViews();
    QGraphicsView* pageView() const;
    void scrollBy(int steps, Qt::Orientation orientation);
    // The pages lie one below the other, kPageSpacing pixels apart at normal size.
    QList<QGraphicsItem*> pageItems() const;
    qreal paperHeight() const;
    void layOutPages();
    // Scroll positions that show the top or the bottom of a page at the view's edge.
    int topOf(int page) const;
    int bottomOf(int page) const;
    void showTopOf(int page);
    void showBottomOf(int page);
    void pageDown();
    void pageUp();
    void print();

    Report m_report;
    std::unique_ptr<QPrinter> m_printer;
};

} // namespace korva::forms
