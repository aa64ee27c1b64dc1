// The test classes of the window; ui_test_main.cpp runs them in this order.
#pragma once

#include <QObject>

namespace mirovan::uitest {

QObject* makeMainDialogTests();
QObject* makeEditingTests();
QObject* makeExportPanelTests();
QObject* makeWaypointDialogTests();
QObject* makeAboutTests();
QObject* makeRoundTripTests();
QObject* makeWindowProgramTests();
QObject* makeEditHistoryTests();
QObject* makeWindowTests();
QObject* makeRoutePictureTests();
QObject* makeSimplifyDialogTests();
QObject* makeRouteDocumentTests();
QObject* makeBaseMapTests();
QObject* makeTilesTests();

}  // namespace mirovan::uitest
