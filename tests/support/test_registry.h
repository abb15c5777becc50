#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

namespace korva::test {

using TestFactory = std::function<std::unique_ptr<QObject>()>;

// Test classes of one binary register here; test_main runs them all in registration order.
std::vector<TestFactory>& registeredTests();

struct TestRegistration {
    explicit TestRegistration(TestFactory factory) { registeredTests().push_back(std::move(factory)); }
};

} // namespace korva::test

#define KORVA_TEST(Class)                                                                          \
    static const korva::test::TestRegistration korvaRegistration##Class(                          \
        [] { return std::unique_ptr<QObject>(new Class); });
