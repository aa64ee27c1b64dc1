// The test classes of the window, each registered by its own file.
#pragma once

#include <QObject>
#include <vector>

namespace mirovan::uitest {

std::vector<QObject*> allTestObjects();

}  // namespace mirovan::uitest
