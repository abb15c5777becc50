/*
 * Opens the cold room screens through the host harness, against its database, and checks what an
 * operator sees: text size, steady layout, blanked weights, message size and screen coverage.
 * Windows are reached as in use, from the list to the station and from there to the return or
 * reversal window. Since each is modal, the code to run inside it is registered before the click
 * that opens it, and the windows are closed from the innermost outwards. Most tests go through
 * open(), which passes the wanted window to a callback; results are copied to locals there and
 * compared after the windows are gone.
 */
#include "entry_list/tf_pesagem_desossa.h"
#include "host_harness.h"
#include "returns/tf_pesagem_desossa_detalhe_estorno.h"
#include "returns/tf_pesagem_desossa_retorno.h"
#include "scripted_operator.h"
#include "services/library_operator_interaction.h"
#include "services/mensagens.h"
#include "services/tf_mensagem.h"
#include "station/controls.h"
#include "station/screen/tf_pesagem_desossa_detalhe.h"
#include "tcp_scale.h"
#include "test_registry.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

using namespace korva;
using entry_list::TF_PesagemDesossa;
using returns::TF_PesagemDesossaDetalheEstorno;
using returns::TF_PesagemDesossaRetorno;
using station::TF_PesagemDesossaDetalhe;
namespace ctl = station::ctl;

namespace {

constexpr double kLeastPoints = 12.0;

QString nameOf(const QWidget* w)
{
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
}

bool showsText(const QWidget* w)
{
    // Labels, buttons and group boxes count only while they have a caption. Fields, grids and
    // headers count even when empty, since text can appear in them later.
    if (const auto* label = qobject_cast<const QLabel*>(w))
        return !label->text().isEmpty();
    if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        return !button->text().isEmpty();
    if (const auto* box = qobject_cast<const QGroupBox*>(w))
        return !box->title().isEmpty();
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w)
           || qobject_cast<const QTextEdit*>(w) || qobject_cast<const QComboBox*>(w)
           || qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QAbstractItemView*>(w)
           || qobject_cast<const QHeaderView*>(w);
}

// Every text of a window an operator reads, under the least size, as "class name: N pt": captions,
// fields, group titles, grids and their headers, and the items a combo box drops down.
QStringList underSized(const QWidget* window)
{
    QStringList offences;
    auto check = [&offences](const QWidget* w, const QFont& font, const QString& what) {
        // QFontInfo describes the font really used, not the one asked for, and gives a point size
        // also for a font set in pixels.
        const double shown = QFontInfo(font).pointSizeF();
        // The margin absorbs rounding: 11.995 passes, 11.98 is reported.
        if (shown < kLeastPoints - 0.01)
            offences << QStringLiteral("%1%2: %3 pt").arg(nameOf(w), what).arg(shown);
    };
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        // Asks whether the widget would show with its window, so widgets on hidden parts are left
        // out.
        if (!w->isVisibleTo(window) || !showsText(w))
            continue;
        if (qobject_cast<const QHeaderView*>(w) && !w->parentWidget()->isVisibleTo(window))
            continue;
        check(w, w->font(), QString());
        // The drop-down list has its own font and stays hidden until opened, so the loop would
        // pass it by. It is checked through its combo box and reported as the box's items.
        if (const auto* combo = qobject_cast<const QComboBox*>(w); combo && combo->view())
            check(w, combo->view()->font(), QStringLiteral(" items"));
    }
    return offences;
}

void reachOrderOne(TF_PesagemDesossa& list)
{
    // Clicking the product cell makes order 1 the chosen row, the one the detail button then acts
    // on.
    const QModelIndex row = list.indexOfOrder(1).siblingAtColumn(TF_PesagemDesossa::ColProduto);
    test::click(list.cxGrid1->viewport(), list.cxGrid1->visualRect(row).center());
}

} // namespace

// The operator's screens as the host opens them, read as from a step away: no text under 12 points,
// the list over the whole screen as the station is.
class ColdRoomScreensTest : public QObject {
    Q_OBJECT

    static void withoutDevices(test::HostHarness& host)
    {
        // Changes the settings in the database, so it has to come before the list is opened; both
        // callers keep to that.
        host.session().admin("UPDATE korva_pcp.parametro_balanca SET porta_leitor = NULL, tipo_leitor = 'L'");
        host.session().admin("UPDATE korva_pcp.linha_producao SET forma_entrada_padrao = 'B', "
                             "utiliza_retorno_materia_prima = 1 WHERE id_linha_producao = 1");
    }

    // Opens `screen` ("list", "station", or the station's "return" or "reversal" window) and
    // hands it to `inspect`.
    static bool open(const QString& screen, const std::function<void(QWidget&)>& inspect)
    {
        test::ScriptedOperator op;
        test::HostHarness host;
        withoutDevices(host);
        // Set only after inspect has returned, so the result is false when the wanted window never
        // came up, even if the list itself ran.
        bool seen = false;
        const bool ran = host.runModalList([&](TF_PesagemDesossa& list) {
            reachOrderOne(list);
            if (screen == QLatin1String("list")) {
                inspect(list);
                seen = true;
                test::pressKey(&list, Qt::Key_Escape);
                return;
            }
            // Registered before the detail button is clicked further down, because that click does
            // not return until the station has been left.
            test::whenModal<TF_PesagemDesossaDetalhe>([&](TF_PesagemDesossaDetalhe& station) {
                // Nothing is pressed until the station reports that it has finished opening, for
                // at most 10 seconds.
                QVERIFY(QTest::qWaitFor([&] { return station.opened(); }, 10000));
                // The pointer argument is null and never followed; it only carries the window
                // type, from which T is taken.
                const auto from = [&](auto* window, const QString& button) {
                    using T = std::remove_pointer_t<decltype(window)>;
                    test::whenModal<T>([&](T& opened) {
                        inspect(opened);
                        seen = true;
                        opened.close();
                    });
                    // The handler above closes the opened window, which lets this click return and
                    // the station be left in turn.
                    station.findChild<QAbstractButton*>(button)->click();
                };
                if (screen == QLatin1String("station")) {
                    inspect(station);
                    seen = true;
                } else if (screen == QLatin1String("return")) {
                    from(static_cast<TF_PesagemDesossaRetorno*>(nullptr), ctl::btnRetornarMateriaPrima);
                } else {
                    // A name other than "list", "station" or "return" ends up here.
                    from(static_cast<TF_PesagemDesossaDetalheEstorno*>(nullptr), ctl::btnEstornoEtiqueta);
                }
                test::click(station.B_Sair);
            });
            test::click(list.b_detalhe);
            // Reached once the station has closed; Escape then closes the list and lets
            // runModalList return.
            test::pressKey(&list, Qt::Key_Escape);
        });
        return ran && seen;
    }

private Q_SLOTS:
    // Set once, before the first test builds a host, so each host starts under the same client
    // name.
    void initTestCase() { qputenv("ClientName", "DESOSSA01"); }

    void no_text_is_under_twelve_points_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::newRow("entry list") << QStringLiteral("list");
        QTest::newRow("station") << QStringLiteral("station");
        QTest::newRow("return screen") << QStringLiteral("return");
        QTest::newRow("weighing reversal") << QStringLiteral("reversal");
    }

    void no_text_is_under_twelve_points()
    {
        QFETCH(QString, screen);
        // Starts with an entry, so only a real inspection can leave the list empty.
        QStringList offences{QStringLiteral("not opened")};
        QVERIFY(open(screen, [&](QWidget& window) { offences = underSized(&window); }));
        QVERIFY2(offences.isEmpty(), qPrintable(offences.join(QStringLiteral("; "))));
    }

    // "Peso Confirmado!" coming and going moves no control of the station, and it never shows
    // together with "Aguardando Pesagem ...": the newer notice takes the place of the other.
    void a_notice_moves_nothing_and_comes_alone()
    {
        QMap<QString, QRect> before, after;
        // Starts at the failing value; only the two checks below can clear it.
        bool together = true;
        QVERIFY(open(QStringLiteral("station"), [&](QWidget& station) {
            const auto places = [&station] {
                QMap<QString, QRect> found;
                // Positions are taken relative to the station, so controls nested in different
                // panels compare alike and a move of the window itself does not count. Unnamed
                // widgets, Qt's internal ones and hidden ones are left out; where a name occurs
                // twice, the last one found is kept.
                for (QWidget* w : station.findChildren<QWidget*>())
                    if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_"))
                        && w->isVisibleTo(&station))
                        found.insert(w->objectName(), QRect(w->mapTo(&station, QPoint()), w->size()));
                return found;
            };
            auto* confirmado = station.findChild<QLabel*>(ctl::lblPesoConfirmado);
            auto* aguardando = station.findChild<QLabel*>(ctl::lblAguardandoPesagem);
            // Lets pending layout work finish, so that the first snapshot is not taken half
            // arranged.
            QApplication::processEvents();
            before = places();
            // The test shows one notice after the other and hides neither, so the hiding has to
            // come from the station. Both orders are tried: confirmed after waiting, then waiting
            // after confirmed.
            aguardando->show();
            confirmado->show();
            QApplication::processEvents();
            const bool soConfirmado = !aguardando->isVisible() && confirmado->isVisible();
            aguardando->show();
            QApplication::processEvents();
            const bool soAguardando = aguardando->isVisible() && !confirmado->isVisible();
            together = !(soConfirmado && soAguardando);
            // A notice is on screen again for the second snapshot, so a layout that gives way to
            // it would be caught.
            confirmado->show();
            QApplication::processEvents();
            after = places();
            // The notices themselves come and go, so they are taken out of both snapshots before
            // comparing.
            before.remove(ctl::lblPesoConfirmado);
            before.remove(ctl::lblAguardandoPesagem);
            after.remove(ctl::lblPesoConfirmado);
            after.remove(ctl::lblAguardandoPesagem);
        }));
        QVERIFY(!together);
        QStringList moved;
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            if (after.value(it.key()) != it.value())
                moved << it.key();
        QVERIFY2(moved.isEmpty(), qPrintable(moved.join(u' ')));
    }

    // A scale that stops answering leaves "---" in gross and net, not its last weight.
    void a_scale_gone_blanks_its_weights()
    {
        test::ScriptedOperator op;
        test::HostHarness host;
        // Held by pointer so that the scale can be destroyed in the middle of the test while the
        // station stays open.
        auto scale = std::make_unique<test::TcpScale>();
        QVERIFY(scale->server.isListening());
        // The port is known only once the server listens, so it is written to the database at run
        // time, before the station opens.
        host.session().admin(QStringLiteral("UPDATE korva_pcp.parametro_balanca_item SET ip = '127.0.0.1', ip_porta = %1 "
                                            "WHERE id_parametro_balanca_item = 1")
                                 .arg(scale->server.serverPort()));
        withoutDevices(host);
        QString bruto, liquido, pesando;
        const bool ran = host.runModalList([&](TF_PesagemDesossa& list) {
            reachOrderOne(list);
            test::whenModal<TF_PesagemDesossaDetalhe>([&](TF_PesagemDesossaDetalhe& station) {
                QVERIFY(QTest::qWaitFor([&] { return station.opened(); }, 10000));
                const auto caption = [&station](const QString& name) { return station.findChild<QLabel*>(name)->text(); };
                test::click(station.findChild<QAbstractButton*>(ctl::SpeedButton10)); // reading on
                scale->simulator.apply(QStringLiteral("load 18.250 4"));
                // The result of the wait is not used: after 8 seconds the caption is taken as it
                // is, and the comparison at the end shows what stood there.
                QTest::qWaitFor([&] { return caption(ctl::Label8) == u"18.250"; }, 8000);
                pesando = caption(ctl::Label8);
                // Destroys the scale with its server, which is how it stops answering.
                scale.reset();
                QTest::qWaitFor([&] { return caption(ctl::Label8) == u"---"; }, 8000);
                bruto = caption(ctl::Label8);
                // Read straight after gross, without a wait of its own, so net has to be blanked
                // together with it.
                liquido = caption(ctl::Label22);
                test::click(station.B_Sair);
            });
            test::click(list.b_detalhe);
            test::pressKey(&list, Qt::Key_Escape);
        });
        QVERIFY(ran);
        QCOMPARE(pesando, QStringLiteral("18.250"));
        QCOMPARE(bruto, QStringLiteral("---"));
        QCOMPARE(liquido, QStringLiteral("---"));
    }

    // The module's message window shows a refusal at its size also when it comes from a device
    // (a reader's label, a scale's weight) while no window of the application is the active one,
    // as on a workstation where the operator last touched another program.
    void a_message_keeps_its_size_without_an_active_window_data()
    {
        QTest::addColumn<int>("pontos");
        QTest::addColumn<bool>("painel");
        QTest::newRow("lines, 27") << 27 << false;
        QTest::newRow("lines, 20") << 20 << false;
        QTest::newRow("panel, 20") << 20 << true;
    }

    void a_message_keeps_its_size_without_an_active_window()
    {
        QFETCH(int, pontos);
        QFETCH(bool, painel);
        double tamanho = 0;
        QVERIFY(open(QStringLiteral("station"), [&](QWidget&) {
            // The installed interaction is put aside for the library's own, which opens the real
            // message window. It is put back before the callback ends, so the rest of the run goes
            // on as before.
            platform::OperatorInteraction* real = platform::installedOperatorInteraction();
            platform::installOperatorInteraction(nullptr);
            services::installLibraryOperatorInteraction();
            // Registered first, because the message call blocks until its window is accepted. The
            // size is read while the window is open, from the label that belongs to the chosen
            // kind of message.
            test::whenModal<services::TF_Mensagem>([&](services::TF_Mensagem& mensagem) {
                QLabel* shown = painel ? mensagem.Panel1Caption : mensagem.lblPnlMsg;
                tamanho = QFontInfo(shown->font()).pointSizeF();
                mensagem.accept();
            });
            // Leaves the application without an active window just before the message is shown.
            QApplication::setActiveWindow(nullptr);
            const QString texto = QStringLiteral("Etiqueta não localizada no estoque!");
            if (painel)
                services::ExibirMensagemPainel(texto, pontos);
            else
                services::ExibirMensagem(texto, pontos);
            platform::installOperatorInteraction(real);
        }));
        // A font can come out at a fraction of a point, so 26.8 counts as 27.
        QCOMPARE(qRound(tamanho), pontos);
    }

    // Where no window manager maximises it, the list takes the screen by itself.
    void the_list_covers_the_screen()
    {
        QRect shown, available;
        QVERIFY(open(QStringLiteral("list"), [&](QWidget& list) {
            // The frame is included, so borders and title bar must fit as well; the available area
            // leaves out what the desktop reserves, such as a task bar.
            shown = list.frameGeometry();
            available = list.screen()->availableGeometry();
        }));
        QVERIFY2(shown == available, qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                           .arg(shown.x()).arg(shown.y())
                                                           .arg(shown.width()).arg(shown.height())));
    }
};

KORVA_TEST(ColdRoomScreensTest)
#include "cold_room_screens_test.moc"
