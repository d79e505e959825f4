#pragma once

#include <QString>

// Some tests can only watch their subject from outside: a program that must abort, or a
// warning that QT_FATAL_WARNINGS=1 would turn into an abort of the whole suite. Such a test
// runs its own body again in a child process of its executable, told apart by an environment
// variable, and looks at how the child ended.
namespace ChildTest {

struct Outcome {
    bool finished = false; // within the time limit (killed otherwise)
    bool passed = false;   // ended normally with status 0
    QString output;        // its stdout and stderr, in order
};

// True in the child started by runCurrentTest with this variable.
bool isChild(const char* variable);

// Runs the current test function, and of a data-driven one the current row alone, in a child
// with `variable` set. Qt's fatal warnings stay as they are unless fatalWarnings is false.
Outcome runCurrentTest(const char* variable, bool fatalWarnings);

} // namespace ChildTest
