// The test classes of the window. Each registers itself with one line after its definition,
// MIROVAN_UI_TEST_CLASS(NameTests), at namespace scope in mirovan::uitest; ui_test_main.cpp runs
// them in name order.
#pragma once

#include <QObject>
#include <vector>

namespace mirovan::uitest {

struct TestClass {
    const char* name;  // the class name, checked against the object made
    QObject* (*make)();
};

// Every class registered, in name order.
std::vector<TestClass> testClasses();
// Adds a class; true, so that a static flag can hold the call.
bool registerTestClass(const char* name, QObject* (*make)());

}  // namespace mirovan::uitest

#define MIROVAN_UI_TEST_CLASS(Name)                                                                         \
    namespace {                                                                                            \
    [[maybe_unused]] const bool Name##Registered =                                                         \
        ::mirovan::uitest::registerTestClass(#Name, []() -> QObject* { return new Name; });               \
    }
