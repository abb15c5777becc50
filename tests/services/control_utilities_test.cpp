/*
 * Checks two helpers used by data entry screens: one tells whether a record holds unsaved changes,
 * the other switches a form's inputs on and off. The first reads its record only through the
 * RecordSource interface, so a fake with settable state and fields replaces a database. The second
 * runs on real widgets nested one level deep, to show that it goes down into containers.
 */
#include "db/record_source.h"
#include "services/control_utilities.h"
#include "test_registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QtTest>

using korva::db::RecordSource;
using State = RecordSource::State;

namespace {

// A record whose state, emptiness and fields the test sets directly. The field count follows the
// list, so the two cannot disagree.
class FakeRecord : public RecordSource {
public:
    State mode = State::Browse;
    bool empty = false;
    QList<FieldState> fields;

    State state() const override { return mode; }
    bool isEmpty() const override { return empty; }
    int fieldCount() const override { return int(fields.size()); }
    FieldState fieldState(int index) const override { return fields.at(index); }
};

// One argument fills both leading flags of FieldState, so a row describes either a modified large
// object or a field compared by its values.
RecordSource::FieldState field(const QVariant& oldValue, const QVariant& newValue, bool blobModified = false)
{
    return {blobModified, blobModified, oldValue, newValue};
}

} // namespace

// Lets addColumn and QFETCH carry the state in a QVariant.
Q_DECLARE_METATYPE(State)

class ControlUtilitiesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void registroAlterado_data()
    {
        QTest::addColumn<State>("state");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QVariant>("oldValue");
        QTest::addColumn<QVariant>("newValue");
        QTest::addColumn<bool>("blobModified");
        QTest::addColumn<bool>("changed");
        // The first three rows all hold 1 against 2, a real difference, yet expect false: outside
        // editing, or on an empty record, differing values do not count as a change.
        QTest::newRow("browse") << State::Browse << false << QVariant(1) << QVariant(2) << false << false;
        QTest::newRow("closed") << State::Closed << false << QVariant(1) << QVariant(2) << false << false;
        QTest::newRow("empty") << State::Edit << true << QVariant(1) << QVariant(2) << false << false;
        // The number 1 and the text "1" count as equal, so a value that merely passed through an
        // edit box is no change.
        QTest::newRow("edit, same text") << State::Edit << false << QVariant(1) << QVariant("1") << false << false;
        QTest::newRow("edit, new value") << State::Edit << false << QVariant("a") << QVariant("b") << false << true;
        QTest::newRow("insert, null") << State::Insert << false << QVariant() << QVariant() << false << false;
        // Null to 0 is a change, although 0 is what a null would convert to as a number.
        QTest::newRow("insert, value") << State::Insert << false << QVariant() << QVariant(0) << false << true;
        // A modified large object counts even in Browse and with equal values, unlike the first
        // row.
        QTest::newRow("browse, modified large object") << State::Browse << false << QVariant() << QVariant()
                                                        << true << true;
    }
    void registroAlterado()
    {
        QFETCH(State, state);
        QFETCH(bool, empty);
        QFETCH(QVariant, oldValue);
        QFETCH(QVariant, newValue);
        QFETCH(bool, blobModified);
        FakeRecord record;
        record.mode = state;
        record.empty = empty;
        // The field under test comes second, after an unchanged one, so a check that stopped at
        // the first field would miss the change.
        record.fields = {field(QVariant(), QVariant()), field(oldValue, newValue, blobModified)};
        QTEST(korva::services::RegistroAlterado(&record), "changed");
    }

    void registroAlterado_without_source() { QVERIFY(!korva::services::RegistroAlterado(nullptr)); }

    void habilitaControles_switches_inputs_recursively()
    {
        QWidget form;
        auto* edit = new QLineEdit(&form);
        auto* button = new QPushButton(&form);
        auto* label = new QLabel(&form);
        auto* panel = new QWidget(&form);
        auto* nestedCheck = new QCheckBox(panel);
        auto* nestedRadio = new QRadioButton(panel);
        auto* nestedEdit = new QLineEdit(panel);
        auto* combo = new QComboBox(panel);
        auto* date = new QDateEdit(panel);
        auto* grid = new QTableView(panel);

        korva::services::HabilitaControles(&form, false);

        // Line edits turn read-only but stay enabled, while the other inputs are disabled
        // outright.
        QVERIFY(edit->isReadOnly() && edit->isEnabled());
        QVERIFY(nestedEdit->isReadOnly() && nestedEdit->isEnabled());
        for (QWidget* input : std::initializer_list<QWidget*>{button, nestedCheck, nestedRadio, combo, date, grid})
            QVERIFY2(!input->isEnabled(), input->metaObject()->className());
        QVERIFY(label->isEnabled());
        QVERIFY(panel->isEnabled()); // containers keep their own state
        // QDateEdit holds a QLineEdit as a child, which a plain walk through all children would
        // also turn read-only; switching the date edit itself is enough.
        QVERIFY(!date->findChild<QLineEdit*>()->isReadOnly()); // a spin box's own edit follows its owner

        // Switching on must undo both ways of switching off, the read-only flag and the disabled
        // state.
        korva::services::HabilitaControles(&form, true);
        QVERIFY(!edit->isReadOnly() && !nestedEdit->isReadOnly());
        QVERIFY(button->isEnabled() && combo->isEnabled() && grid->isEnabled());
    }
};

KORVA_TEST(ControlUtilitiesTest)
#include "control_utilities_test.moc"
