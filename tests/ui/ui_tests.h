// The test classes of the window; the table of ui_test_main.cpp names them and runs them in
// its order.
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
QObject* makeSendToDeviceTests();
QObject* makeMapEditingTests();
QObject* makeTilesTests();

}  // namespace mirovan::uitest
