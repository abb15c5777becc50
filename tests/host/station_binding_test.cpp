/*
 * Opens the weighing station through the order list, as an operator would, and inspects the live
 * form. One test walks the control catalogue and gathers absent widgets, wrong widget classes and
 * unconnected events; the other types a product code and reads what the form shows after the field
 * is left. Both prepare the database first, then hand openStation a step that runs while the
 * station is up, and compare what the step collected once the dialogs have closed.
 */
#include "entry_list/tf_pesagem_desossa.h"
#include "forms/tnum_edit.h"
#include "host_harness.h"
#include "scripted_operator.h"
#include "station/controls.h"
#include "station/screen/tf_pesagem_desossa_detalhe.h"
#include "test_registry.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

using namespace korva;
using entry_list::TF_PesagemDesossa;
using station::ControlKind;
using station::TF_PesagemDesossaDetalhe;
namespace ctl = station::ctl;

namespace {

// Whether anything listens to a widget's signal (the question QObject keeps to its subclasses).
struct SignalProbe : QObject {
    // The signal has to belong to the object's own class or one of its bases, because
    // isSignalConnected looks it up in that object's meta-object. Callers therefore choose the
    // signal by the kind of control.
    template <typename Func>
    static bool connected(const QObject* object, Func signal)
    {
        return static_cast<const SignalProbe*>(object)->isSignalConnected(QMetaMethod::fromSignal(signal));
    }
};

bool hasKind(QWidget* w, ControlKind kind)
{
    switch (kind) {
    case ControlKind::Edit:
        // A numeric edit also passes as a QLineEdit, so it is excluded here; otherwise one put in
        // place of a plain edit would go unnoticed.
        return qobject_cast<QLineEdit*>(w) && !qobject_cast<forms::TNumEdit*>(w);
    case ControlKind::NumericEdit:
        return qobject_cast<forms::TNumEdit*>(w);
    case ControlKind::SpinEdit:
        return qobject_cast<QSpinBox*>(w);
    case ControlKind::Combo:
        return qobject_cast<QComboBox*>(w);
    case ControlKind::Check:
        return qobject_cast<QCheckBox*>(w);
    case ControlKind::RadioGroup:
        // The box alone is not enough: its QButtonGroup child is what reports the clicks, and
        // unboundEvents looks for it there.
        return qobject_cast<QGroupBox*>(w) && w->findChild<QButtonGroup*>();
    case ControlKind::RadioItem:
    case ControlKind::Button:
        // Radio items and buttons are checked only up to their common base, so push buttons, tool
        // buttons and radio buttons are all accepted.
        return qobject_cast<QAbstractButton*>(w);
    case ControlKind::Display:
        return qobject_cast<QLabel*>(w);
    case ControlKind::Panel:
        // QGroupBox does not derive from QFrame, hence the second cast.
        return qobject_cast<QFrame*>(w) || qobject_cast<QGroupBox*>(w);
    case ControlKind::Grid:
        return qobject_cast<QTableView*>(w);
    }
    return false;
}

// The events of the catalogue the form does not connect, as "name:event".
QStringList unboundEvents(QWidget* form, const station::ControlSpec& spec, QWidget* w)
{
    QStringList missing;
    // Either signal counts as handling the exit. In Qt editingFinished comes on Return and on loss
    // of focus, returnPressed on Return alone.
    if (spec.events & station::OnExit) {
        const bool bound = SignalProbe::connected(w, &QLineEdit::editingFinished)
                           || SignalProbe::connected(w, &QLineEdit::returnPressed);
        if (!bound)
            missing << spec.name + QStringLiteral(":exit");
    }
    if (spec.events & station::OnClick) {
        bool bound = false;
        if (spec.kind == ControlKind::RadioGroup)
            bound = SignalProbe::connected(w->findChild<QButtonGroup*>(), &QButtonGroup::idClicked);
        else
            bound = SignalProbe::connected(w, &QAbstractButton::clicked);
        if (!bound)
            missing << spec.name + QStringLiteral(":click");
    }
    // QComboBox emits activated only for a choice made by the user, not when code sets the index,
    // so a connection to currentIndexChanged alone would be reported as missing.
    if ((spec.events & station::OnChange) && !SignalProbe::connected(w, &QComboBox::activated))
        missing << spec.name + QStringLiteral(":change");
    Q_UNUSED(form)
    return missing;
}

} // namespace

// The station's form as the host opens it, against the catalogue of its controls: every control
// the rules name is there with its kind, every event they handle is connected, and the faults an
// operator met at the seam between the rules and the widgets.
class StationBindingTest : public QObject {
    Q_OBJECT

    static void openStation(test::HostHarness& host, const std::function<void(TF_PesagemDesossaDetalhe&)>& step)
    {
        const bool ran = host.runModalList([&](TF_PesagemDesossa& list) {
            const QModelIndex row = list.indexOfOrder(1).siblingAtColumn(TF_PesagemDesossa::ColProduto);
            // visualRect gives viewport coordinates, so the click goes to the viewport and not to
            // the grid itself.
            test::click(list.cxGrid1->viewport(), list.cxGrid1->visualRect(row).center());
            // Registered before the button is clicked: the station opens modally inside that
            // click, and the code after it runs only when the station has closed.
            test::whenModal<TF_PesagemDesossaDetalhe>([&](TF_PesagemDesossaDetalhe& station) {
                QVERIFY(QTest::qWaitFor([&] { return station.opened(); }, 10000));
                step(station);
                test::click(station.B_Sair);
            });
            test::click(list.b_detalhe);
            // Closes the list as well, so that runModalList can return.
            test::pressKey(&list, Qt::Key_Escape);
        });
        QVERIFY(ran);
    }

    static void withoutDevices(test::HostHarness& host)
    {
        host.session().admin("UPDATE korva_pcp.parametro_balanca SET porta_leitor = NULL, tipo_leitor = 'L'");
        host.session().admin("UPDATE korva_pcp.linha_producao SET forma_entrada_padrao = 'B' WHERE id_linha_producao = 1");
    }

private Q_SLOTS:
    // The name is long enough to be taken as the station name, so the tests do not depend on the
    // computer they run on.
    void initTestCase() { qputenv("ClientName", "DESOSSA01"); }

    void every_control_of_the_catalogue_is_on_the_form_and_bound()
    {
        test::ScriptedOperator op;
        test::HostHarness host;
        withoutDevices(host);
        // Findings are collected instead of checked on the spot: one run then names all the
        // offending controls, and the step reaches its end so that the station is closed normally.
        QStringList absent, wrongKind, unbound;
        openStation(host, [&](TF_PesagemDesossaDetalhe& station) {
            for (const station::ControlSpec& spec : station::controlCatalogue()) {
                auto* w = station.findChild<QWidget*>(spec.name);
                if (!w) {
                    absent << spec.name;
                    // Without a widget the kind and event checks have nothing to look at. A widget
                    // of the wrong kind, by contrast, still has its events checked.
                    continue;
                }
                if (!hasKind(w, spec.kind))
                    wrongKind << spec.name + u'=' + QString::fromLatin1(w->metaObject()->className());
                unbound << unboundEvents(&station, spec, w);
            }
        });
        QVERIFY2(absent.isEmpty(), qPrintable(absent.join(u' ')));
        QVERIFY2(wrongKind.isEmpty(), qPrintable(wrongKind.join(u' ')));
        QVERIFY2(unbound.isEmpty(), qPrintable(unbound.join(u' ')));
    }

    // A product code typed in "Produto" and the field left: its description, its container with
    // the container's weight taken off; the line's storage address; the hints of the reversal keys;
    // the order choice takes its clicks.
    void a_typed_product_is_taken_when_the_field_is_left()
    {
        test::ScriptedOperator op;
        test::HostHarness host;
        withoutDevices(host);
        // Set before the station opens; address 202 is the one expected to read "Desossa - Mesa 2"
        // in the address combo.
        host.session().admin("UPDATE korva_pcp.linha_producao SET id_endereco_almoxarifado = 202 WHERE id_linha_producao = 1");
        QString descricao, recipiente, taraRecipiente, endereco, dicaUltima, dicaEtiqueta;
        QWidget* noCanto = nullptr;
        QWidget* ordens = nullptr;
        openStation(host, [&](TF_PesagemDesossaDetalhe& station) {
            // Read before a product is typed, so the address can only come from the production
            // line.
            endereco = station.findChild<QComboBox*>(ctl::cmbEnderecamento)->currentText();
            dicaUltima = station.findChild<QWidget*>(ctl::btnUltima)->toolTip();
            dicaEtiqueta = station.findChild<QWidget*>(ctl::btnEstornoEtiqueta)->toolTip();
            ordens = station.findChild<QComboBox*>(ctl::cmbOrdemProducao);
            // childAt returns the topmost widget at the centre of the order combo, with the point
            // converted to form coordinates. The combo itself or a child of it is right; another
            // widget would mean something lies over it and takes its clicks.
            noCanto = station.childAt(ordens->mapTo(&station, ordens->rect().center()));

            auto* produto = station.findChild<QLineEdit*>(ctl::Edit3);
            produto->setFocus();
            // Typing waits for the focus, since a focus change may not take effect at once and the
            // keys are meant for this field.
            QTRY_VERIFY(produto->hasFocus());
            test::typeText(&station, QStringLiteral("2002"));
            test::pressKey(&station, Qt::Key_Tab);
            // Tab leaves the field and triggers the product lookup. Waiting for the description
            // keeps the container and its weight from being read too early.
            QTRY_COMPARE(station.findChild<QLabel*>(ctl::lblDescricaoProduto)->text(),
                         QStringLiteral("ALCATRA BOVINA RESFRIADA"));
            descricao = station.findChild<QLabel*>(ctl::lblDescricaoProduto)->text();
            recipiente = station.findChild<QComboBox*>(ctl::cmbRecipienteIndustrial)->currentText();
            taraRecipiente = station.findChild<QLabel*>(ctl::lblTaraCarrinho)->text();
        });
        QCOMPARE(descricao, QStringLiteral("ALCATRA BOVINA RESFRIADA"));
        QCOMPARE(recipiente, QStringLiteral("CARRINHO INOX"));
        QCOMPARE(taraRecipiente, QStringLiteral("2.000"));
        QCOMPARE(endereco, QStringLiteral("Desossa - Mesa 2"));
        QCOMPARE(dicaUltima, QStringLiteral("Estorna última Pesagem"));
        QCOMPARE(dicaEtiqueta, QStringLiteral("Estornar Etiqueta Lida"));
        QVERIFY(noCanto && (noCanto == ordens || ordens->isAncestorOf(noCanto)));
    }
};

KORVA_TEST(StationBindingTest)
#include "station_binding_test.moc"
