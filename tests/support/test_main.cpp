#include "test_registry.h"

#include <QApplication>
#include <QtTest>

namespace korva::test {

std::vector<TestFactory>& registeredTests()
{
    static std::vector<TestFactory> tests;
    return tests;
}

} // namespace korva::test

// Runs every registered test class, or only those named in KORVA_TEST_CLASS (comma-separated);
// QtTest arguments (-v2, function names) apply to each.
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList only = qEnvironmentVariable("KORVA_TEST_CLASS").split(u',', Qt::SkipEmptyParts);
    int failures = 0;
    for (const auto& factory : korva::test::registeredTests()) {
        auto test = factory();
        if (!only.isEmpty() && !only.contains(QString::fromLatin1(test->metaObject()->className())))
            continue;
        failures += QTest::qExec(test.get(), argc, argv);
    }
    return failures == 0 ? 0 : 1;
}
