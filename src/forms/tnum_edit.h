#pragma once

#include <QLineEdit>
#include <functional>

namespace korva::forms {

// Single-line entry for numbers: only what can form a number with `Decimals` places can be typed,
// the value shows formatted (with thousands separators when `ShowSeparator`) while the field has
// no focus, and leaving it checks the range [MinValue, MaxValue] unless both are 0. Separators
// are the process's current ones (platform::Formats).
class TNumEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TNumEdit(QWidget* parent = nullptr);

    Qt::Alignment Alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment); // left, right or centre
    int Decimals() const { return m_decimals; }
    void setDecimals(int decimals);
    double MaxValue() const { return m_maxValue; }
    void setMaxValue(double value) { m_maxValue = value; }
    double MinValue() const { return m_minValue; }
    void setMinValue(double value) { m_minValue = value; }
    bool ShowSeparator() const { return m_showSeparator; }
    void setShowSeparator(bool show);
    double Value() const;
    void setValue(double value);

    // Called with the field as sender when the value is out of range as the focus leaves; without
    // it the field beeps.
    std::function<void(QObject* sender)> OnOutOfRange;
    // Sees every typed character first; setting it to a null QChar swallows the key.
    std::function<void(QObject* sender, QChar& key)> OnKeyPress;

    // The text drawn while the field has no focus.
    QString paintedText() const;
    // The range check of leaving the field: false after reporting (OnOutOfRange or beep) and
    // selecting the text; the caller keeps the focus on the field.
    bool checkRange();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString fixed(double value) const;
    void selectAllIfFocused();
    void typeCharacter(QKeyEvent* event, QChar key);

    Qt::Alignment m_alignment = Qt::AlignRight;
    int m_decimals = 2;
    double m_maxValue = 0;
    double m_minValue = 0;
    bool m_showSeparator = true;
};

} // namespace korva::forms
