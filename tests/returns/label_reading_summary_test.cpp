/*
 * Exercises the form that collects the labels of a rack's pieces and counts them against the
 * number expected. The form and its station call each other: a typed label goes from the form to
 * the station, which accepts it by calling appendLabel back on the form. StationDouble plays that
 * role and keeps what it was handed, while ScriptedOperator records the messages. OK is accepted
 * only with the count complete, and Cancela ends the series at any point.
 */
#include "returns/tf_pesagem_desossa_leitura_etiqueta.h"
#include "scripted_operator.h"
#include "test_registry.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace korva;
using returns::EtiquetaLida;
using returns::TF_PesagemDesossaLeituraEtiqueta;

namespace {

// The station as the summary sees it: every label it is handed is accepted unless it says "X".
struct StationDouble : returns::LabelReadingStation {
    // Set after construction, because the form needs the station first; it must be filled before a
    // label is handed over.
    TF_PesagemDesossaLeituraEtiqueta* form = nullptr;
    bool manual = false;
    bool readerMode = true;
    QString readerType = QStringLiteral("L");
    QStringList handed;

    bool manualEntryTicked() const override { return manual; }
    bool readsLabels() const override { return readerMode; }
    QString tipoLeitor() const override { return readerType; }
    // Returns nothing, so the label appended to the form is the only sign of acceptance. For "X"
    // nothing is appended, which is how the tests play a refusal.
    void LerCodigoBarraAcumulado(const QString& barcode) override
    {
        handed << barcode;
        if (barcode != QLatin1String("X"))
            form->appendLabel(EtiquetaLida{.CODBAR_ETIQUETA = barcode});
    }
};

// Gives the pieces on the rack, the labels read and those still missing, in that order, so one
// comparison covers the three counters.
QStringList summaryOf(const TF_PesagemDesossaLeituraEtiqueta& form)
{
    return {form.lblGancheira->text(), form.lblLidas->text(), form.lblRestantes->text()};
}

} // namespace

// "Etiquetas Lidas": the labels of a hook rack's pieces, read one by one, before the rack is weighed.
class LabelReadingSummaryTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::ScriptedOperator> m_operator;
    std::unique_ptr<StationDouble> m_station;
    std::unique_ptr<TF_PesagemDesossaLeituraEtiqueta> m_form;

    // Adds labels straight to the form, named ETQ1, ETQ2 and so on, without passing through the
    // station.
    void read(int labels)
    {
        for (int i = 1; i <= labels; ++i)
            m_form->appendLabel(EtiquetaLida{.CODBAR_ETIQUETA = QStringLiteral("ETQ%1").arg(i)});
    }
    // Waits until the window is really exposed, since the tests then send it clicks and keys and
    // check focus and visibility.
    void showForm()
    {
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }

private Q_SLOTS:
    void init()
    {
        m_operator = std::make_unique<test::ScriptedOperator>();
        m_station = std::make_unique<StationDouble>();
        m_form = std::make_unique<TF_PesagemDesossaLeituraEtiqueta>(*m_station);
        m_station->form = m_form.get();
    }
    void cleanup()
    {
        // The form works through a reference to the station, so it has to be destroyed first.
        m_form.reset();
        m_station.reset();
        m_operator.reset();
    }

    void every_piece_read_ends_the_series_with_ok()
    {
        m_form->qtd_registros = 4;
        // Setting qtd_registros does not count as a refresh here; the call brings the counters up
        // to date before anything is read: 4 pieces, 0 read, 4 missing, padded to three digits.
        m_form->AtualizaResumoEtiquetas();
        QCOMPARE(summaryOf(*m_form), (QStringList{"004", "000", "004"}));
        showForm();
        read(4);
        QCOMPARE(summaryOf(*m_form), (QStringList{"004", "004", "000"}));
        // Labels are numbered from 1 in reading order, so the fourth has ID 4, while the grid
        // counts from 0 and shows it in row 3.
        QCOMPARE(m_form->qEtq().last().ID_ETIQUETA, 4);
        QCOMPARE(m_form->DBGrid1->model()->index(3, 1).data().toString(), QString("ETQ4"));
        QTest::mouseClick(m_form->SpeedButton2, Qt::LeftButton);
        QCOMPARE(m_form->result(), int(QDialog::Accepted));
        QVERIFY(!m_form->isVisible());
        QVERIFY(m_operator->messages().isEmpty());
    }

    void ok_before_the_last_piece_says_what_is_missing_and_stays()
    {
        m_form->qtd_registros = 4;
        showForm();
        // Three labels against four pieces: OK must refuse, keep the form open and quote both
        // numbers in its message.
        read(3);
        QTest::mouseClick(m_form->SpeedButton2, Qt::LeftButton);
        QVERIFY(m_form->isVisible());
        QCOMPARE(m_operator->texts(),
                 QStringList{QString::fromUtf8("Foram lidas 3 etiquetas. Porém foi informado 4 peças na gancheira!\r"
                                               "Cancele a operação ou complete a leitura!")});
        QCOMPARE(m_operator->lastMessage().fontSize, 20);
    }

    void the_series_ends_only_through_ok_or_cancela_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("window closed") << "close";
        QTest::newRow("Esc") << "esc";
    }
    void the_series_ends_only_through_ok_or_cancela()
    {
        QFETCH(QString, way);
        showForm();
        if (way == "close")
            m_form->close();
        else
            QTest::keyClick(m_form.get(), Qt::Key_Escape);
        // Closing the window and pressing Esc are both turned down with the same message, so a
        // half-read series cannot be lost by accident.
        QVERIFY(m_form->isVisible());
        QCOMPARE(m_operator->texts(),
                 QStringList{QString::fromUtf8("Você deve confirmar no botão \"OK\" ou cancelar o processo no botão "
                                               "\"Cancela\" para sair desse tela!")});
        QCOMPARE(m_operator->lastMessage().fontSize, 20);

        // Cancela works even after a refused close, and ends the form with Rejected.
        QTest::mouseClick(m_form->SpeedButton1, Qt::LeftButton);
        QCOMPARE(m_form->result(), int(QDialog::Rejected));
        QVERIFY(!m_form->isVisible());
    }

    void a_typed_label_goes_to_the_station_as_if_read()
    {
        showForm();
        QVERIFY(!m_form->edtCodBarManual->isEnabled());
        // F12 ticks manual entry, which enables the edit and moves the focus into it, so the
        // operator can type at once.
        QTest::keyClick(m_form.get(), Qt::Key_F12);
        QVERIFY(m_form->cbCodBarManual->isChecked());
        QVERIFY(m_form->edtCodBarManual->isEnabled());
        QVERIFY(m_form->edtCodBarManual->hasFocus());

        // Letters turn to upper case while typing, but the surrounding spaces stay in the edit.
        // They are removed only on handing over, where " ABC123 " becomes "ABC123".
        QTest::keyClicks(m_form->edtCodBarManual, QStringLiteral(" abc123 "));
        QCOMPARE(m_form->edtCodBarManual->text(), QStringLiteral(" ABC123 "));
        QTest::keyClick(m_form->edtCodBarManual, Qt::Key_Tab); // leaving the edit hands it over
        QCOMPARE(m_station->handed, QStringList{"ABC123"});
        QCOMPARE(m_form->qEtq().size(), 1);
        QVERIFY(m_form->edtCodBarManual->text().isEmpty());
        QVERIFY(m_form->edtCodBarManual->hasFocus()); // ready for the next one

        // Typed in lower case, it reaches the station as "X", the one label the double refuses.
        QTest::keyClicks(m_form->edtCodBarManual, QStringLiteral("x"));
        QTest::keyClick(m_form->edtCodBarManual, Qt::Key_Tab);
        QCOMPARE(m_form->qEtq().size(), 1); // refused by the station: the text stays to be corrected
        QCOMPARE(m_form->edtCodBarManual->text(), QStringLiteral("X"));

        // A second F12 unticks manual entry, and the refused text still standing in the edit is
        // dropped with it.
        QTest::keyClick(m_form.get(), Qt::Key_F12);
        QVERIFY(!m_form->edtCodBarManual->isEnabled());
        QVERIFY(m_form->edtCodBarManual->text().isEmpty());
    }

    void manual_entry_follows_the_station_data()
    {
        QTest::addColumn<bool>("stationManual");
        QTest::addColumn<bool>("readerMode");
        QTest::addColumn<QString>("readerType");
        QTest::addColumn<bool>("tickedAndLocked");
        // Manual entry is ticked and locked only when three conditions hold together: the station
        // types its labels, it is in reader mode, and the reader type is "L". Each of the
        // following rows breaks just one of them.
        QTest::newRow("station types labels") << true << true << "L" << true;
        QTest::newRow("station not in manual") << false << true << "L" << false;
        QTest::newRow("scale mode") << true << false << "L" << false;
        QTest::newRow("other reader type") << true << true << "S" << false;
    }
    void manual_entry_follows_the_station()
    {
        QFETCH(bool, stationManual);
        QFETCH(bool, readerMode);
        QFETCH(QString, readerType);
        QFETCH(bool, tickedAndLocked);
        // The form was already built in init, so these values can take effect only because it asks
        // the station again when shown. They must be set before showForm.
        m_station->manual = stationManual;
        m_station->readerMode = readerMode;
        m_station->readerType = readerType;
        showForm();
        QCOMPARE(m_form->cbCodBarManual->isChecked(), tickedAndLocked);
        QCOMPARE(m_form->cbCodBarManual->isEnabled(), !tickedAndLocked);
        QCOMPARE(m_form->edtCodBarManual->isEnabled(), tickedAndLocked);
    }
};

KORVA_TEST(LabelReadingSummaryTest)
#include "label_reading_summary_test.moc"
