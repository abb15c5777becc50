/*
 * Opens the weighing station under a chosen interface language and compares what it displays with
 * the expected texts. One language dispatcher, test database and loopback scale are built in
 * initTestCase and shared by the tests. A helper runs the modal station, reads its title, captions
 * and grid headers from a timer while it is open, then clicks B_Sair; the tests compare the
 * returned snapshot. The language has to be set before the helper is called, and cleanup puts
 * Portuguese back after each test. The size check and the serial port dialog work on objects that
 * are built but not shown.
 */
#include "db/databases.h"
#include "db/query.h"
#include "entry_list/production_entry_list.h"
#include "entry_list/station_list_context.h"
#include "scripted_operator.h"
#include "services/cold_room_style.h"
#include "services/language_dispatcher.h"
#include "station/controls.h"
#include "station/screen/serial_port_dialog.h"
#include "station/screen/tf_pesagem_desossa_detalhe.h"
#include "tcp_scale.h"
#include "test_database.h"
#include "test_registry.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QComboBox>
#include <QPushButton>
#include <QtTest>

using namespace korva;
namespace ctl = station::ctl;

namespace {

// Ids passed to setActiveLanguage. Portuguese is also the language cleanup returns to.
constexpr int kPortuguese = 1;
constexpr int kSpanish = 2;
constexpr int kEnglish = 3;

// Tries the three widget families that carry a caption. QAbstractButton covers push buttons, tool
// buttons, check boxes and radio buttons at once. A widget of another kind, such as an edit field,
// gives an empty text.
QString captionOf(const QWidget* widget)
{
    if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (auto* box = qobject_cast<const QGroupBox*>(widget))
        return box->title();
    return {};
}

// What the operator reads on the opened station: the title, every caption by control name and
// the weighings grid's column titles.
struct ShownTexts {
    QString title;
    // Keyed by object name. Controls without a caption are kept with an empty text, so the map
    // also tells which named controls were visible.
    QHash<QString, QString> captions;
    QStringList columns;

    // Gives an empty text both for a control that was not shown and for one with no caption; call
    // captions.contains() where the difference matters.
    QString caption(const QString& control) const { return captions.value(control); }
};

// Copies the texts out of the form, so the result stays valid after the form is destroyed. Unnamed
// children are skipped because the tests look captions up by name.
ShownTexts textsOf(const station::TF_PesagemDesossaDetalhe& form)
{
    ShownTexts shown;
    shown.title = form.windowTitle();
    // isVisibleTo asks whether the child would show whenever the form does, so controls hidden by
    // the current entry mode stay out of the map.
    for (const QWidget* child : form.findChildren<QWidget*>())
        if (!child->objectName().isEmpty() && child->isVisibleTo(&form))
            shown.captions.insert(child->objectName(), captionOf(child));
    const QAbstractItemModel* model = form.grid()->model();
    for (int column = 0; column < model->columnCount(); ++column)
        shown.columns << model->headerData(column, Qt::Horizontal).toString();
    return shown;
}

} // namespace

// The station's captions follow the interface language chosen at login, as the other record
// screens' do: Portuguese texts are the sources, Spanish and English their translations.
class StationLanguageTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestDatabase> m_database;
    // Has to be listening before the scale's row is updated, because that row stores the port the
    // server was given at run time.
    std::unique_ptr<test::TcpScale> m_scale;
    std::unique_ptr<services::LanguageDispatcher> m_language;

    // Runs set-up SQL on the admin connection, looked up by name, so connectAdmin must have been
    // called first. The station works on the separate operator connection.
    static void admin(const QString& sql) { db::Query(QSqlDatabase::database(QStringLiteral("language-admin")), sql).exec(); }

    // Opens the station for the list's second order the way the list does (modally), reads what it
    // shows once its opening sequence has run, and leaves through Sair. `whileOpen` runs first.
    ShownTexts openedStation(const std::function<void(station::TF_PesagemDesossaDetalhe&)>& whileOpen = {})
    {
        // Declaration order matters in this function: the context refers to the list and the form
        // to the context, so destruction in reverse order takes the form down first.
        test::ScriptedOperator op;
        entry_list::ProductionEntryList list;
        list.open();
        list.search(QDate::currentDate(), {});
        // QVERIFY expands to a plain return and cannot be used in a function that returns a value.
        // The empty result makes the callers' comparisons fail instead.
        if (!list.setCurrentOrder(2))
            return {};
        entry_list::StationListContext context(list);
        station::TF_PesagemDesossaDetalhe form(context);
        ShownTexts shown;
        // exec() blocks until the station closes, so the reading has to happen inside its event
        // loop. The timer checks every 50 ms whether the opening sequence has finished. The
        // lambda's references stay valid because those locals outlive exec().
        QTimer poll;
        poll.setInterval(50);
        QObject::connect(&poll, &QTimer::timeout, &form, [&] {
            if (!form.opened())
                return;
            // Stopped before the callback, so that a callback which runs the event loop cannot be
            // entered again by the next tick.
            poll.stop();
            if (whileOpen)
                whileOpen(form);
            // Read after the callback, so the snapshot holds the state the callback left, such as
            // a newly switched language.
            shown = textsOf(form);
            form.B_Sair->click();
        });
        // With the form as context object, the pending shot is dropped when the form is destroyed
        // and cannot reach into a later test. If it does fire, the snapshot is still empty and the
        // caller's checks fail.
        QTimer::singleShot(30000, &form, [&] { form.reject(); }); // never hang the run
        poll.start();
        form.exec();
        return shown;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Set before a station is opened, since the terminal is identified by this variable.
        qputenv("ClientName", "DESOSSA01");
        m_database = std::make_unique<test::TestDatabase>();
        m_database->connectAdmin(QStringLiteral("language-admin"));
        // The name Data_Base now leads to the operator's connection. cleanupTestCase undoes the
        // binding before closing that connection.
        db::bindDatabase(QStringLiteral("Data_Base"), m_database->connectOperator(QStringLiteral("language-main")));
        db::Query(QStringLiteral("SELECT korva.pkg_korva__set_empresa(1)")).exec();
        // The workstation's scale on loopback and a keyboard reader: the station opens without
        // device errors and in the scale's entry mode.
        m_scale = std::make_unique<test::TcpScale>();
        // A failure here ends the set-up, and Qt Test then runs none of the test functions.
        QVERIFY(m_scale->server.isListening());
        admin(QStringLiteral("UPDATE korva_pcp.parametro_balanca_item SET ip = '127.0.0.1', ip_porta = %1 "
                             "WHERE id_parametro_balanca_item = 1").arg(m_scale->server.serverPort()));
        // A reader of type 'L' needs no port, so the NULL port raises no configuration error.
        admin(QStringLiteral("UPDATE korva_pcp.parametro_balanca SET porta_leitor = NULL, tipo_leitor = 'L'"));
        // 'B' opens an order without a slaughter date in mode 0, where F1 and the scale controls
        // are in use.
        admin(QStringLiteral("UPDATE korva_pcp.linha_producao SET forma_entrada_padrao = 'B' WHERE id_linha_producao = 1"));
        m_language = std::make_unique<services::LanguageDispatcher>();
    }
    // Runs after each data row, also when a comparison failed, so no test inherits the language of
    // the one before.
    void cleanup() { m_language->setActiveLanguage(kPortuguese); }
    void cleanupTestCase()
    {
        // Taken down from users to resources: the binding goes before the connection it points to,
        // and both connections are closed before the database object that opened them is
        // destroyed.
        m_language.reset();
        m_scale.reset();
        db::unbindDatabase(QStringLiteral("Data_Base"));
        db::closeConnection(QStringLiteral("language-main"));
        db::closeConnection(QStringLiteral("language-admin"));
        m_database.reset();
    }

    // Portuguese last: going back to the source language after a translated one shows the sources again.
    void the_station_opens_in_the_active_language_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("mode");       // the entry mode "Leitor e Balança"
        QTest::addColumn<QString>("group");      // the entry modes' frame
        QTest::addColumn<QString>("productKey"); // F2
        QTest::addColumn<QString>("tareKey");    // F9
        QTest::addColumn<QString>("exitKey");    // the base screen's Sair
        QTest::addColumn<QString>("net");        // the net weight's title
        QTest::addColumn<QString>("scaleStatus");
        QTest::addColumn<QString>("lastColumn"); // the weighings grid's label column
        // Streams the tag's texts into the columns by position, so the list must keep the
        // addColumn order and hold nine strings: texts[0] is the title and texts[8] the last grid
        // column.
        const auto row = [](const char* tag, int language, const QStringList& texts) {
            QTest::newRow(tag) << language << texts[0] << texts[1] << texts[2] << texts[3] << texts[4] << texts[5]
                               << texts[6] << texts[7] << texts[8];
        };
        // The ampersand marks the shortcut letter and belongs to the compared text: "F2-P&roducto"
        // answers to Alt+R. A translation that moves the shortcut therefore fails the row.
        row("Spanish", kSpanish,
            {QStringLiteral("Detalles Entrada Producción"), QStringLiteral("Lector y Balanza"),
             QStringLiteral("Forma de Entrada"), QStringLiteral("F2-P&roducto"), QStringLiteral("F9-&Tara"),
             QStringLiteral("&Salir"), QStringLiteral("Neto"), QStringLiteral("Balanza: "),
             QStringLiteral("Etiqueta Trazabilidad")});
        row("English", kEnglish,
            {QStringLiteral("Production Entry Details"), QStringLiteral("Reader and Scale"),
             QStringLiteral("Entry Mode"), QStringLiteral("F2-P&roduct"), QStringLiteral("F9-&Tare"),
             QStringLiteral("E&xit"), QStringLiteral("Net"), QStringLiteral("Scale: "),
             QStringLiteral("Traceability Label")});
        row("Portuguese", kPortuguese,
            {QStringLiteral("Detalhes Entrada Produção"), QStringLiteral("Leitor e Balança"),
             QStringLiteral("Forma Entrada"), QStringLiteral("F2-P&roduto"), QStringLiteral("F9-&Tara"),
             QStringLiteral("&Sair"), QStringLiteral("Líquido"), QStringLiteral("Balança: "),
             QStringLiteral("Etiqueta Rastreabilidade")});
    }
    void the_station_opens_in_the_active_language()
    {
        QFETCH(int, language);
        m_language->setActiveLanguage(language);
        // The language is already active here, so this checks the texts a station gets while
        // opening, not a later retranslation.
        const ShownTexts shown = openedStation();
        QFETCH(QString, title);
        QCOMPARE(shown.title, title);
        QFETCH(QString, mode);
        QCOMPARE(shown.caption(QStringLiteral("cxRadioGroup1Item3")), mode);
        QFETCH(QString, group);
        QCOMPARE(shown.caption(ctl::cxRadioGroup1), group);
        QFETCH(QString, productKey);
        QCOMPARE(shown.caption(ctl::btnProduto), productKey);
        QFETCH(QString, tareKey);
        QCOMPARE(shown.caption(ctl::SpeedButton2), tareKey);
        QFETCH(QString, exitKey);
        QCOMPARE(shown.caption(QStringLiteral("B_Sair")), exitKey);
        QFETCH(QString, net);
        QCOMPARE(shown.caption(QStringLiteral("lblLiquido")), net);
        QFETCH(QString, scaleStatus);
        // Only the beginning is compared, so the device's state may follow the prefix. On failure
        // the whole label is printed.
        QVERIFY2(shown.caption(ctl::lblStatusBalanca).startsWith(scaleStatus),
                 qPrintable(shown.caption(ctl::lblStatusBalanca)));
        QFETCH(QString, lastColumn);
        // Index 8 is the ninth column. value() gives an empty text if the grid has fewer, so the
        // comparison fails without an out-of-range access.
        QCOMPARE(shown.columns.value(8), lastColumn);
    }

    // In English nothing the operator reads keeps its Portuguese caption: a table of controls with
    // their Portuguese texts, then every caption of the station opened in Portuguese looked up on
    // the English one.
    void english_leaves_no_caption_in_portuguese()
    {
        m_language->setActiveLanguage(kEnglish);
        const ShownTexts shown = openedStation();
        // An empty map means that the order was not found or that the time limit closed the
        // station before it was read.
        QVERIFY(!shown.captions.isEmpty());
        const QList<std::pair<QString, QString>> portuguese{
            {QStringLiteral("lblOrdem"), QStringLiteral("O.P.:")},
            {QStringLiteral("cxRadioGroup1Item0"), QStringLiteral("Balança")},
            {QStringLiteral("cxRadioGroup1Item2"), QStringLiteral("Leitor")},
            {ctl::lblBalanca, QStringLiteral("Balança")},
            {ctl::B_ConfLeitor, QStringLiteral("&Leitor")},
            {ctl::B_Impressora, QStringLiteral("&Impressora")},
            {QStringLiteral("lblBruto"), QStringLiteral("Bruto")},
            {ctl::lblTaraCarretilha, QStringLiteral("Tara Carretilha")},
            {ctl::cbGancheira, QStringLiteral("Gancheira")},
            {QStringLiteral("lblProduto"), QStringLiteral("Produto")},
            {ctl::CheckBox1, QStringLiteral("&Pesagem Automática")},
            {QStringLiteral("lblEndereco"), QStringLiteral("Endereço")},
            {ctl::pnlTotalDia, QStringLiteral("Dia")},
            {ctl::pnlTotalOP + QStringLiteral("Reg"), QStringLiteral("Registrado")},
            {ctl::pnlTotalProduto + QStringLiteral("Rest"), QStringLiteral("Restante")},
            {ctl::btnEspecie, QStringLiteral("F3-&Espécie")},
            {ctl::SpeedButton4, QStringLiteral("F8-&Gancheira")},
            {ctl::btnUltima, QStringLiteral("F10-&Ultima")},
            {ctl::btnLote, QStringLiteral("F11-&Lote")},
            {ctl::b_parar, QStringLiteral("Alt+F12-Parar")},
            {ctl::btnRetornarMateriaPrima, QStringLiteral("&Retornar Matéria-Prima")},
        };
        // Collects each offending control, so that one run reports them all instead of stopping at
        // the first.
        QStringList left;
        for (const auto& [control, text] : portuguese) {
            // Checked first because caption() would return the same empty text for a control that
            // is missing and for one that lost its caption.
            QVERIFY2(shown.captions.contains(control), qPrintable(control + QStringLiteral(" is not shown")));
            const QString caption = shown.caption(control);
            // An empty caption counts as a failure too. If lblBruto still read "Bruto" in English,
            // the entry would be: lblBruto: "Bruto".
            if (caption.isEmpty() || caption == text)
                left << QStringLiteral("%1: \"%2\"").arg(control, caption);
        }
        QVERIFY2(left.isEmpty(), qPrintable(left.join(u'|')));

        // Words both languages share, and controls that show the order's data or the weights.
        const QStringList shared{QStringLiteral("Manual"), QStringLiteral("Terminal"),
                                 QStringLiteral("F12 - Manual "), QStringLiteral("F6-&Qual.")};
        // These are excluded by control name, whereas the shared words above are excluded by text
        // on whichever control they appear.
        QStringList data{ctl::Label8, ctl::Label19, ctl::Label22, ctl::lblTabelaPcp, ctl::lblAliasTerminal,
                         ctl::lblDescricaoProduto, ctl::lblDescricaoLote, ctl::SpeedButton1, ctl::SpeedButton3};
        // Adds two value labels for each total panel, six names on top of the nine listed. Their
        // titles, ending in Reg and Rest, stay under test.
        for (const QString& panel : {ctl::pnlTotalDia, ctl::pnlTotalOP, ctl::pnlTotalProduto})
            data << panel + QStringLiteral("RegValor") << panel + QStringLiteral("RestValor");
        // Opens the same order a second time, so that differences between the two snapshots come
        // from the language and not from the data.
        m_language->setActiveLanguage(kPortuguese);
        const ShownTexts sources = openedStation();
        // A control absent from the English snapshot reads as empty and would pass the loop below
        // as changed, so the number of shown controls is compared first.
        QCOMPARE(sources.captions.size(), shown.captions.size());
        // Reports a caption that is not empty, is the same in both languages and is on neither
        // exclusion list. SpeedButton10 is left to its own check at the end.
        for (auto it = sources.captions.cbegin(); it != sources.captions.cend(); ++it)
            if (!it.value().isEmpty() && shown.caption(it.key()) == it.value() && !shared.contains(it.value())
                && !data.contains(it.key()) && it.key() != ctl::SpeedButton10)
                left << QStringLiteral("%1: \"%2\"").arg(it.key(), it.value());
        for (qsizetype column = 0; column < sources.columns.size(); ++column)
            if (shown.columns.value(column) == sources.columns[column])
                left << QStringLiteral("grid column \"%1\"").arg(sources.columns[column]);
        if (shown.title == sources.title)
            left << QStringLiteral("title \"%1\"").arg(shown.title);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(u'|')));

        // Compared on its own, so a failure names this key directly rather than adding it to the
        // joined list.
        QCOMPARE_NE(shown.caption(ctl::SpeedButton10), sources.caption(ctl::SpeedButton10));
    }

    // A language chosen while the station is open reaches it at once.
    void a_language_switched_while_open_retranslates_the_station()
    {
        m_language->setActiveLanguage(kSpanish);
        QString spanishKey;
        const ShownTexts shown = openedStation([&](station::TF_PesagemDesossaDetalhe& form) {
            // Taken before the switch, to show that the station really opened in Spanish and that
            // the English texts come from the change.
            spanishKey = form.findChild<QAbstractButton*>(ctl::btnProduto)->text();
            m_language->setActiveLanguage(kEnglish);
            // The snapshot is taken as soon as this callback returns, without going back to the
            // event loop. Pending language events must therefore be delivered here, to all
            // receivers, or the old texts would be read.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        });
        QCOMPARE(spanishKey, QStringLiteral("F2-P&roducto"));
        QCOMPARE(shown.title, QStringLiteral("Production Entry Details"));
        QCOMPARE(shown.caption(ctl::btnProduto), QStringLiteral("F2-P&roduct"));
        QCOMPARE(shown.caption(QStringLiteral("cxRadioGroup1Item0")), QStringLiteral("Scale"));
        QCOMPARE(shown.columns.value(8), QStringLiteral("Traceability Label"));
    }

    // The translated captions keep the station within a 1280x800 workstation screen.
    void the_station_fits_the_workstation_screen_in_each_language_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("Spanish") << kSpanish;
        QTest::newRow("English") << kEnglish;
    }
    void the_station_fits_the_workstation_screen_in_each_language()
    {
        QFETCH(int, language);
        // Leaves 1280x760 for the form itself.
        const QSize available = QSize(1280, 800) - QSize(0, 40); // less the window manager's title bar
        m_language->setActiveLanguage(language);
        // Applied before the form is built, so the measured size includes its effect. The guard
        // removes it again even when a QVERIFY returns early, keeping it out of the other tests.
        services::applyColdRoomStyle();
        auto restoreStyle = qScopeGuard([] { services::removeColdRoomStyle(); });
        entry_list::ProductionEntryList list;
        list.open();
        list.search(QDate::currentDate(), {});
        QVERIFY(list.setCurrentOrder(1));
        entry_list::StationListContext context(list);
        station::TF_PesagemDesossaDetalhe form(context);
        // The form is not shown in this test, and Qt normally polishes widgets on first show.
        // Without this call the size hint could ignore the style.
        form.ensurePolished();
        // Without this check, a missing translation would let the test pass by measuring the
        // Portuguese captions.
        QVERIFY(form.windowTitle() != QLatin1String("Detalhes Entrada Produção")); // the translation is active
        // The smallest size the layout accepts. A form needing 1280x760 passes; one pixel more in
        // either direction fails.
        const QSize needed = form.minimumSizeHint();
        QVERIFY2(needed.width() <= available.width() && needed.height() <= available.height(),
                 qPrintable(QStringLiteral("needs %1x%2").arg(needed.width()).arg(needed.height())));
    }

    // "&Leitor"'s port set-up speaks the active language too.
    void the_serial_port_set_up_follows_the_language_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("parity");
        QTest::addColumn<QString>("cancel");
        // "Par" and "&Cancelar" are the same in Portuguese and Spanish, so only the title tells
        // these two rows apart.
        QTest::newRow("Portuguese") << kPortuguese << "Porta Serial" << "Par" << "&Cancelar";
        QTest::newRow("Spanish") << kSpanish << "Puerto Serie" << "Par" << "&Cancelar";
        QTest::newRow("English") << kEnglish << "Serial Port" << "Even" << "&Cancel";
    }
    void the_serial_port_set_up_follows_the_language()
    {
        QFETCH(int, language);
        m_language->setActiveLanguage(language);
        devices::SerialSettings current;
        // Preselects even parity, so the combo box's current text is the translated name that the
        // parity column expects.
        current.parity = QSerialPort::EvenParity;
        station::SerialPortDialog dialog(current);
        // QTEST fetches the expected value from the named column itself, so these columns need no
        // QFETCH.
        QTEST(dialog.windowTitle(), "title");
        QTEST(dialog.cmbParidade->currentText(), "parity");
        QTEST(dialog.btnCancelar->text(), "cancel");
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file.
KORVA_TEST(StationLanguageTest)
#include "station_language_test.moc"
