/*
 * Compares live windows with their control catalogues: each listed name is looked up as a child
 * widget, its Qt class is checked against the expected kind, and its flagged events are checked
 * for connections. Deviations are collected as short strings, so one failed run names them
 * together. The window under test is reached through nested modals, from the list to the station
 * to the screen, and closed again right after the inspection. Its controls are not operated, so a
 * pass shows that handlers are attached, not what they do.
 */
#include "entry_list/tf_pesagem_desossa.h"
#include "forms/exit_handling.h"
#include "host_harness.h"
#include "returns/tf_pesagem_desossa_detalhe_estorno.h"
#include "returns/tf_pesagem_desossa_retorno.h"
#include "scripted_operator.h"
#include "station/controls.h"
#include "station/screen/tf_pesagem_desossa_detalhe.h"
#include "test_registry.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

using namespace korva;
using entry_list::TF_PesagemDesossa;
using returns::TF_PesagemDesossaDetalheEstorno;
using returns::TF_PesagemDesossaRetorno;
using station::ControlKind;
using station::TF_PesagemDesossaDetalhe;
namespace ctl = station::ctl;

namespace {

// Whether anything listens to a widget's signal (the question QObject keeps to its subclasses).
struct SignalProbe : QObject {
    // One connection is enough, whichever receiver it leads to; a null object counts as
    // unconnected.
    template <typename Func>
    static bool connected(const QObject* object, Func signal)
    {
        return object && static_cast<const SignalProbe*>(object)->isSignalConnected(QMetaMethod::fromSignal(signal));
    }
};

// The casts accept subclasses, so the kinds overlap: a QCheckBox also passes as Button, and a
// QLabel passes as Panel because it derives from QFrame. A kind without a case is reported as a
// mismatch.
bool hasKind(QWidget* w, ControlKind kind)
{
    switch (kind) {
    case ControlKind::Edit:
        return qobject_cast<QLineEdit*>(w);
    case ControlKind::SpinEdit:
        return qobject_cast<QAbstractSpinBox*>(w);
    case ControlKind::Check:
        return qobject_cast<QCheckBox*>(w);
    case ControlKind::RadioItem:
        return qobject_cast<QRadioButton*>(w);
    case ControlKind::Button:
        return qobject_cast<QAbstractButton*>(w);
    case ControlKind::Display:
        return qobject_cast<QLabel*>(w);
    case ControlKind::Panel:
        return qobject_cast<QFrame*>(w) || qobject_cast<QGroupBox*>(w);
    case ControlKind::Grid:
        return qobject_cast<QTableView*>(w);
    default:
        return false;
    }
}

// The two spin box classes are tried separately because their common base has no valueChanged
// signal. For buttons a change means toggled; any other widget yields false, so a change event in
// its catalogue entry is reported as a fault.
bool changeBound(QWidget* w)
{
    if (auto* spin = qobject_cast<QSpinBox*>(w))
        return SignalProbe::connected(spin, &QSpinBox::valueChanged);
    if (auto* spin = qobject_cast<QDoubleSpinBox*>(w))
        return SignalProbe::connected(spin, &QDoubleSpinBox::valueChanged);
    if (qobject_cast<QAbstractButton*>(w))
        return SignalProbe::connected(w, &QAbstractButton::toggled);
    return false;
}

// What of a catalogue a window lacks: absent controls, controls of another kind, events nobody
// handles ("name:event").
QStringList faults(QWidget& window, const QList<station::ControlSpec>& catalogue)
{
    QStringList found;
    for (const station::ControlSpec& spec : catalogue) {
        auto* w = window.findChild<QWidget*>(spec.name);
        if (!w) {
            found << spec.name + QStringLiteral(":absent");
            continue;
        }
        // The entry shows what was found instead: a control expected as Edit but built as a label
        // reads "name=QLabel".
        if (!hasKind(w, spec.kind))
            found << spec.name + u'=' + QString::fromLatin1(w->metaObject()->className());
        const bool exit = SignalProbe::connected(w, &QLineEdit::editingFinished)
                          || SignalProbe::connected(w, &QLineEdit::returnPressed) || forms::exitHandler(w);
        // The events form a bit mask, so one control can add several entries. Connections that the
        // catalogue does not ask for are not reported.
        if ((spec.events & station::OnExit) && !exit)
            found << spec.name + QStringLiteral(":exit");
        if ((spec.events & station::OnClick) && !SignalProbe::connected(w, &QAbstractButton::clicked))
            found << spec.name + QStringLiteral(":click");
        if ((spec.events & station::OnChange) && !changeBound(w))
            found << spec.name + QStringLiteral(":change");
    }
    return found;
}

} // namespace

// The raw-material return screen and the weighing reversal dialog as the host opens them (from
// the station, opened from the list), against the catalogues of their controls: every control
// with its kind, every event the screens handle connected.
class ReturnScreensBindingTest : public QObject {
    Q_OBJECT

    // Opens the station from the list and, from it, the screen `T` with `button`.
    template <typename T>
    static QStringList faultsOf(const QString& button, const QList<station::ControlSpec>& catalogue)
    {
        test::ScriptedOperator op;
        test::HostHarness host;
        // Both updates precede the list, so the station opened from it starts with these settings.
        host.session().admin("UPDATE korva_pcp.parametro_balanca SET porta_leitor = NULL, tipo_leitor = 'L'");
        host.session().admin("UPDATE korva_pcp.linha_producao SET forma_entrada_padrao = 'B', "
                             "utiliza_retorno_materia_prima = 1 WHERE id_linha_producao = 1");
        // Starts as a fault, and only the innermost handler replaces it; a screen that never opens
        // therefore fails the test instead of passing with an empty list.
        QStringList found{QStringLiteral("not opened")};
        const bool ran = host.runModalList([&](TF_PesagemDesossa& list) {
            const QModelIndex row = list.indexOfOrder(1).siblingAtColumn(TF_PesagemDesossa::ColProduto);
            test::click(list.cxGrid1->viewport(), list.cxGrid1->visualRect(row).center());
            test::whenModal<TF_PesagemDesossaDetalhe>([&](TF_PesagemDesossaDetalhe& station) {
                // The station can be on show before it has finished opening, so its button is
                // pressed only once opened() holds, within ten seconds.
                QVERIFY(QTest::qWaitFor([&] { return station.opened(); }, 10000));
                test::whenModal<T>([&](T& screen) {
                    found = faults(screen, catalogue);
                    // Needed to get control back: the click below stays inside the screen until it
                    // closes, and only then can the station be left.
                    screen.close();
                });
                station.findChild<QAbstractButton*>(button)->click();
                test::click(station.B_Sair);
            });
            test::click(list.b_detalhe);
            test::pressKey(&list, Qt::Key_Escape);
        });
        if (!ran)
            return {QStringLiteral("the list did not run")};
        return found;
    }

private Q_SLOTS:
    void initTestCase() { qputenv("ClientName", "DESOSSA01"); }

    void return_screen_has_its_catalogue()
    {
        // The template type and the button belong together: the handler waits for this type, so a
        // button that opens another screen leaves the result at "not opened".
        const QStringList found =
            faultsOf<TF_PesagemDesossaRetorno>(ctl::btnRetornarMateriaPrima, TF_PesagemDesossaRetorno::controlCatalogue());
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u' ')));
    }

    void reversal_dialog_has_its_catalogue()
    {
        const QStringList found = faultsOf<TF_PesagemDesossaDetalheEstorno>(
            ctl::btnEstornoEtiqueta, TF_PesagemDesossaDetalheEstorno::controlCatalogue());
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u' ')));
    }
};

KORVA_TEST(ReturnScreensBindingTest)
#include "return_screens_binding_test.moc"
