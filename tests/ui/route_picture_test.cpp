// The route picture: fitting, the hit test and clicks, the selection kept in view, zooming
// about the cursor, Home, the lengths shown, and that the decimated line still crosses the
// view where the route does.
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "core/sphere.h"
#include "core/texts.h"
#include "ui/route_picture.h"
#include "ui_test_support.h"
#include "ui_tests.h"

namespace mirovan::uitest {
namespace {

using Positions = std::vector<std::pair<float, float>>;  // longitude, latitude

// Checks the route picture by sending it wheel, mouse and key events, then reading back pixel
// positions, hit rows, scale, lengths and rendered colours. Most tests start from Shown, which
// fills an itinerary from plain longitude and latitude pairs and hands the picture a pointer to
// it. The picture therefore sees the same route the test edits, but has to be told through
// routeChanged after an edit. Rows in the picture are waypoint indexes in the itinerary, in the
// order of the positions given.
void fill(Itinerary& route, const Positions& positions) {
    route.clear();
    for (auto [longitude, latitude] : positions) {
        const int32_t at = route.append();
        route.setLongitude(at, longitude);
        route.setLatitude(at, latitude);
    }
    route.normalise(false);
}

Positions roadTripPositions() {
    Positions positions;
    for (const Point& point : roadTrip()) positions.emplace_back(point.longitude, point.latitude);
    return positions;
}

// A picture of 400 x 300 pixels showing `route`, fitted.
struct Shown {
    // The route is complete before the picture gets its pointer, so no routeChanged call is needed
    // here.
    explicit Shown(const Positions& positions) {
        fill(route, positions);
        picture.resize(400, 300);
        picture.show();
        picture.setItinerary(&route);
    }
    // The finite checks are needed because less-than and greater-than are both false for NaN, so a
    // range test alone need not reject it.
    bool inside(int row) const {
        const QPointF p = picture.pixelOf(row);
        return std::isfinite(p.x()) && std::isfinite(p.y()) && QRectF(picture.rect()).contains(p);
    }
    // Declared before the picture and so destroyed after it: the pointer the picture holds stays
    // valid for the picture's whole life.
    Itinerary route;
    RoutePicture picture;
};

// The angle is in eighths of a degree, so 120 is one notch of a common wheel; positive values zoom
// in. sendEvent delivers at once, so the new view can be checked on return.
void turnWheel(RoutePicture& picture, QPointF at, int angle) {
    QWheelEvent event(at, picture.mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&picture, &event);
}

// The tolerance holds for each axis separately, not for the distance.
bool closeTo(QPointF a, QPointF b, double tolerance = 1e-6) {
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance;
}

// The margin of 40 keeps white and greys out: for white, 255 is not above 255 + 40.
bool bluish(QRgb colour) { return qBlue(colour) > qRed(colour) + 40; }

class RoutePictureTests : public QObject {
    Q_OBJECT
private slots:
    // Two parts over central France (land, where the base map is not blue), 2 degrees apart:
    // no line crosses the gap between the end of the first and the start of the second, and the
    // route's length leaves the gap out. The same points as one part draw the line there.
    void aGapBetweenPartsIsNotDrawnNorCounted() {
        const Positions positions{{0.5f, 46.5f}, {1.5f, 46.5f}, {3.5f, 46.5f}, {4.5f, 46.5f}};
        auto inkedAtGap = [&](bool twoParts) {
            Shown shown(positions);
            if (twoParts) shown.route.splitPartAt(2);
            shown.picture.routeChanged();
            QImage image(shown.picture.size(), QImage::Format_ARGB32);
            shown.picture.render(&image);
            // Halfway between the first part's end and the second's start, a pixel or two
            // around the line's height: the line's blue, even blended, outweighs its red.
            const QPointF middle = (shown.picture.pixelOf(1) + shown.picture.pixelOf(2)) / 2;
            bool inked = false;
            for (int dy = -2; dy <= 2; ++dy) {
                const QColor c = image.pixelColor(int(middle.x()), int(middle.y()) + dy);
                inked = inked || c.blue() > c.red() + 40;
            }
            return std::pair{inked, shown.picture.totalKilometres()};
        };
        const auto [inkedAsOne, kilometresAsOne] = inkedAtGap(false);
        const auto [inkedAsTwo, kilometresAsTwo] = inkedAtGap(true);
        QVERIFY(inkedAsOne);
        QVERIFY(!inkedAsTwo);
        const double gap = greatCircleMetres({1.5, 46.5}, {3.5, 46.5}) / 1000.0;
        QVERIFY(std::abs(kilometresAsOne - kilometresAsTwo - gap) < 0.01);
    }

    void fitsEveryWaypointInside_data() {
        QTest::addColumn<Positions>("positions");
        QTest::addColumn<bool>("small");  // the route spans a small part of the world
        const float nan = std::numeric_limits<float>::quiet_NaN();
        QTest::newRow("road trip") << roadTripPositions() << true;
        QTest::newRow("one point") << Positions{{2.35f, 48.85f}} << true;
        QTest::newRow("identical points") << Positions{{-1.5f, 47.2f}, {-1.5f, 47.2f}, {-1.5f, 47.2f}} << true;
        // These points span 0.6 degrees across the antimeridian, from 179.6 to 180.2. Taken as
        // plain numbers they would span 359.7 degrees and fail the scale check.
        QTest::newRow("over the antimeridian") << Positions{{179.6f, -17.8f}, {179.9f, -17.7f}, {-179.8f, -17.6f}} << true;
        QTest::newRow("a north-south line") << Positions{{5.0f, 43.0f}, {5.0f, 51.0f}} << true;
        // The waypoint without a position must still get a finite pixel inside the picture; only
        // the check on the scale is waived for this row.
        QTest::newRow("a point without a position") << Positions{{2.0f, 45.0f}, {nan, nan}, {3.0f, 46.0f}} << false;
    }
    void fitsEveryWaypointInside() {
        QFETCH(Positions, positions);
        QFETCH(bool, small);
        Shown shown(positions);
        // Inside, and below the two lines of lengths at the top, which would hide a waypoint.
        const double band = 2.0 * shown.picture.fontMetrics().lineSpacing();
        for (int row = 0; row < shown.route.count(); ++row) {
            QVERIFY2(shown.inside(row), qPrintable(QString::number(row)));
            QVERIFY2(shown.picture.pixelOf(row).y() > band, qPrintable(QString::number(row)));
        }
        // A fit shows a small part of the world for a small route, over the antimeridian too.
        if (small) QVERIFY(shown.picture.scale() > 10.0 * shown.picture.width());
    }

    void refitsWhenResizedUntilTheViewIsMoved() {
        Shown shown(roadTripPositions());
        // Nothing has moved the view yet, so the new size must bring a new fit.
        shown.picture.resize(800, 600);
        for (int row = 0; row < shown.route.count(); ++row) QVERIFY(shown.inside(row));
        const QPointF before = shown.picture.pixelOf(0);
        turnWheel(shown.picture, {100, 100}, 120);
        const QPointF zoomed = shown.picture.pixelOf(0);
        QVERIFY(!closeTo(before, zoomed));
        shown.picture.resize(801, 600);
        // The picture keeps the place at its centre: going from 800 to 801 pixels moves the centre
        // from 400 to 400.5, and each waypoint with it. A new fit would have thrown the zoom away.
        QVERIFY(closeTo(shown.picture.pixelOf(0), zoomed + QPointF(0.5, 0)));
    }

    // Coordinates far outside the world (a damaged file) are drawn, zoomed and selected without
    // hanging, and every position stays a number.
    void farOutCoordinatesStayFinite() {
        const float infinity = std::numeric_limits<float>::infinity();
        Shown shown(Positions{{1e30f, 45.0f}, {2.0f, 1e30f}, {3.0f, -infinity}, {-1e30f, 0.0f}});
        QImage image(shown.picture.size(), QImage::Format_ARGB32);
        // The turns add up on one picture: no zoom, 100 notches in, 100 back out, then 400 in,
        // which pushes the scale towards both its ends.
        for (int angle : {0, 12000, -12000, 48000}) {
            turnWheel(shown.picture, {200, 150}, angle);
            // From the second turn on, row 1 is already selected. Setting the same row again must
            // still leave it in view, so it cannot be skipped as no change.
            shown.picture.setSelectedRow(1);
            shown.picture.render(&image);
            QVERIFY(shown.inside(1));
            for (int row = 0; row < shown.route.count(); ++row) {
                QVERIFY(std::isfinite(shown.picture.pixelOf(row).x()) && std::isfinite(shown.picture.pixelOf(row).y()));
            }
            QVERIFY(std::isfinite(shown.picture.totalKilometres()));
        }
    }

    void hitTestFindsEachDotAndNothingElsewhere() {
        Shown shown(roadTripPositions());
        for (int row = 0; row < shown.route.count(); ++row) {
            QCOMPARE(shown.picture.rowAt(shown.picture.pixelOf(row)), row);
            // About 4.2 pixels from the centre still counts as the dot.
            QCOMPARE(shown.picture.rowAt(shown.picture.pixelOf(row) + QPointF(3, -3)), row);
        }
        QCOMPARE(shown.picture.rowAt(shown.picture.pixelOf(0) + QPointF(40, 40)), -1);

        Itinerary none;
        RoutePicture empty;
        QImage image(empty.size(), QImage::Format_ARGB32);
        // The cast gives both entries the same type, which a braced list in a range-for needs. An
        // empty route and no route at all must both draw, hit nothing and measure zero.
        for (const Itinerary* route : {&none, static_cast<Itinerary*>(nullptr)}) {
            empty.setItinerary(route);
            empty.render(&image);
            QCOMPARE(empty.rowAt({10, 10}), -1);
            QCOMPARE(empty.totalKilometres(), 0.0);
        }
    }

    // A drag that starts on a dot moves the dot (the map editing tests); one that starts off the
    // route pans.
    void clickOnADotEmitsItsRowAndADragOffTheRoutePans() {
        Shown shown(roadTripPositions());
        QSignalSpy clicked(&shown.picture, &RoutePicture::rowClicked);
        // toPoint rounds to whole pixels, at most half a pixel off on each axis, which is well
        // within reach of the dot.
        QTest::mouseClick(&shown.picture, Qt::LeftButton, Qt::NoModifier, shown.picture.pixelOf(3).toPoint());
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.at(0).at(0).toInt(), 3);

        const QPointF before = shown.picture.pixelOf(3);
        const QPoint start = before.toPoint() + QPoint(60, 0);
        // Makes sure the drag starts off every dot; otherwise it would move a waypoint instead of
        // the view.
        QCOMPARE(shown.picture.rowAt(start), -1);
        QTest::mousePress(&shown.picture, Qt::LeftButton, Qt::NoModifier, start);
        // The move event is built by hand so that it carries the held left button: a move names no
        // button of its own, and the pressed ones go in the argument after it.
        QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(30, 20)), shown.picture.mapToGlobal(QPointF(start + QPoint(30, 20))),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&shown.picture, &move);
        QTest::mouseRelease(&shown.picture, Qt::LeftButton, Qt::NoModifier, start + QPoint(30, 20));
        // Still one: the release that ends a pan must not count as a click.
        QCOMPARE(clicked.count(), 1);
        QVERIFY(closeTo(shown.picture.pixelOf(3), before + QPointF(30, 20)));
    }

    void wheelKeepsThePointUnderTheCursor_data() {
        QTest::addColumn<int>("angle");
        QTest::newRow("in one notch") << 120;
        QTest::newRow("in many notches") << 1200;
        QTest::newRow("out") << -360;
    }
    void wheelKeepsThePointUnderTheCursor() {
        QFETCH(int, angle);
        Shown shown(roadTripPositions());
        // The cursor is put exactly on waypoint 2, so the pixel of that waypoint tells where the
        // place under the cursor went.
        const QPointF cursor = shown.picture.pixelOf(2);
        const double scale = shown.picture.scale();
        turnWheel(shown.picture, cursor, angle);
        // The tolerance is wider than the default because zooming in also magnifies the rounding
        // of the projected positions.
        QVERIFY(closeTo(shown.picture.pixelOf(2), cursor, 1e-3));
        QVERIFY(angle > 0 ? shown.picture.scale() > scale : shown.picture.scale() < scale);
    }

    void selectionIsKeptInViewAfterAZoom() {
        Shown shown(roadTripPositions());
        turnWheel(shown.picture, shown.picture.pixelOf(0), 2400);  // deep into Paris
        const int last = shown.route.lastIndex();
        // Without this the test could pass on a waypoint that had never left the view.
        QVERIFY(!shown.inside(last));
        const double scale = shown.picture.scale();
        shown.picture.setSelectedRow(last);
        QCOMPARE(shown.picture.selectedRow(), last);
        QVERIFY(shown.inside(last));
        // The waypoint is brought back by moving the view, not by zooming out.
        QCOMPARE(shown.picture.scale(), scale);

        // A selection already in view moves nothing.
        const QPointF where = shown.picture.pixelOf(last);
        shown.picture.setSelectedRow(last);
        QVERIFY(closeTo(shown.picture.pixelOf(last), where));

        // The count is one past the last row, so it is no valid row and the selection becomes -1,
        // meaning none.
        shown.picture.setSelectedRow(shown.route.count());
        QCOMPARE(shown.picture.selectedRow(), -1);
    }

    void homeFitsAgain() {
        Shown shown(roadTripPositions());
        std::vector<QPointF> fitted;
        for (int row = 0; row < shown.route.count(); ++row) fitted.push_back(shown.picture.pixelOf(row));
        turnWheel(shown.picture, {50, 50}, 960);
        // Selecting a row may move the view as well, so Home has to undo both the zoom and any
        // such move.
        shown.picture.setSelectedRow(4);
        QTest::keyClick(&shown.picture, Qt::Key_Home);
        for (int row = 0; row < shown.route.count(); ++row) QVERIFY(closeTo(shown.picture.pixelOf(row), fitted[size_t(row)]));
    }

    void routeChangedKeepsTheViewAndUpdatesTheLength() {
        Shown shown(roadTripPositions());
        // Leaves the view away from its fit, so that an unwanted new fit would shift Paris and be
        // noticed below.
        turnWheel(shown.picture, {120, 90}, 240);
        const QPointF paris = shown.picture.pixelOf(0);
        const QString length = shown.picture.routeLengthText();
        // The picture reads this same itinerary, but the new length is only expected after
        // routeChanged.
        shown.route.removeAt(shown.route.lastIndex());
        shown.picture.routeChanged();
        QVERIFY(shown.picture.routeLengthText() != length);
        QVERIFY(closeTo(shown.picture.pixelOf(0), paris));
    }

    void showsTheLengthsInKilometres() {
        Shown shown(Positions{{2.3522f, 48.8566f}, {4.8357f, 45.7640f}, {2.3522f, 48.8566f}});  // Paris, Lyon, Paris
        // Out and back over the same leg, so the total is twice 391.5 km.
        QVERIFY(std::abs(shown.picture.totalKilometres() - 2 * 391.5) < 2.0);
        QCOMPARE(shown.picture.selectedLegText(), QString());
        // Both legs at Lyon have the same length, so the expected value is the same whichever of
        // them the picture takes.
        shown.picture.setSelectedRow(1);
        QVERIFY(std::abs(shown.picture.selectedLegKilometres() - 391.5) < 1.0);

        setLanguage(Language::English);
        QCOMPARE(shown.picture.routeLengthText(), QStringLiteral("Route: 783.0 km"));
        QCOMPARE(shown.picture.selectedLegText(), QStringLiteral("Selected leg: 391.5 km"));
        // The texts follow the language at the time of the call, including the decimal sign: 783.0
        // becomes 783,0.
        setLanguage(Language::French);
        QCOMPARE(shown.picture.routeLengthText(), QString::fromUtf8("Itinéraire : 783,0 km"));
        QCOMPARE(shown.picture.selectedLegText(), QString::fromUtf8("Tronçon sélectionné : 391,5 km"));
        // The language is shared by the whole program, so it is put back for the tests that
        // follow.
        setLanguage(Language::English);
    }

    // A long route is projected in shares on several threads: every leg counts once, those
    // across the shares' borders too. 200,001 points a hundred-thousandth of a degree apart on
    // the equator make two degrees, 2 * 111.19508 km.
    void aLongRouteCountsEveryLeg() {
        Positions line;
        for (int i = 0; i <= 200000; ++i) line.emplace_back(-1.0f + float(i) * 1e-5f, 0.0f);
        Shown shown(line);
        // The expected sum uses the coordinates as floats, with the same rounding as the route, so
        // the two totals can be compared closely. One leg is about 0.0011 km, so a single leg lost
        // or counted twice exceeds the limit of 1e-6 km.
        double legs = 0;
        for (int i = 1; i <= 200000; ++i)
            legs += greatCircleMetres({double(line[size_t(i - 1)].first), 0}, {double(line[size_t(i)].first), 0});
        QVERIFY(std::abs(shown.picture.totalKilometres() - legs / 1000) < 1e-6);
        // Compares with a figure worked out apart from greatCircleMetres, since an error in that
        // function could be in both sums above.
        QVERIFY(std::abs(shown.picture.totalKilometres() - 222.39016) < 1e-3);
    }

    // Points far beyond the view are dropped from the line, but a segment that crosses the
    // view must stay, and none may be made up: is the picture's centre on the line?
    void lineCrossesTheViewWhereTheRouteDoes_data() {
        QTest::addColumn<Positions>("positions");
        QTest::addColumn<int>("zoomAngle");
        QTest::addColumn<bool>("crossesCentre");
        Positions leftThenRight;
        // 101 points from longitude -10 to -5, followed by one at 10. After the zoom about
        // longitude 0 the run lies left of the view, and only the last segment crosses it.
        for (int i = 0; i <= 100; ++i) leftThenRight.emplace_back(-10.0f + float(i) * 0.05f, 0.0f);
        leftThenRight.emplace_back(10.0f, 0.0f);
        QTest::newRow("a run left of the view, then a jump right") << leftThenRight << 1920 << true;
        // Only the segment from (-10, -5) to (10, 5) passes through the middle; the others stay at
        // the sides.
        QTest::newRow("a run over two sides, then across")
            << Positions{{-10.0f, 5.0f}, {-9.0f, 4.0f}, {-10.0f, -5.0f}, {10.0f, 5.0f}, {10.0f, -5.0f}} << 1920 << true;
        // The route goes down the left side and along the bottom. If the corner point were
        // dropped, the line from first to last would run straight through the centre.
        QTest::newRow("round a corner of the view")
            << Positions{{-10.0f, 5.0f}, {-10.0f, -5.0f}, {10.0f, -5.0f}} << 1920 << false;
        Positions dense;
        // With 200,001 points on a picture 400 pixels wide, at least 500 share each pixel column,
        // so the line is thinned even without a zoom.
        for (int i = 0; i <= 200000; ++i) dense.emplace_back(-1.0f + float(i) * 1e-5f, 0.0f);
        QTest::newRow("many points on one pixel") << dense << 0 << true;
    }
    void lineCrossesTheViewWhereTheRouteDoes() {
        QFETCH(Positions, positions);
        QFETCH(int, zoomAngle);
        QFETCH(bool, crossesCentre);
        Shown shown(positions);
        QImage image(shown.picture.size(), QImage::Format_ARGB32);
        // Drawing once before the zoom means that a line thinned for the fitted view must not be
        // reused for the zoomed one.
        shown.picture.render(&image);
        // The middle of the fitted route (below the band of the lengths, so not the widget's).
        QPointF low = shown.picture.pixelOf(0), high = low;
        for (int row = 1; row < shown.route.count(); ++row) {
            const QPointF at = shown.picture.pixelOf(row);
            low = {std::min(low.x(), at.x()), std::min(low.y(), at.y())};
            high = {std::max(high.x(), at.x()), std::max(high.y(), at.y())};
        }
        const QPointF centre = (low + high) / 2;
        if (zoomAngle != 0) {
            // Zooming about the centre keeps that place on its pixel, so the same pixel can be
            // tested afterwards.
            turnWheel(shown.picture, centre, zoomAngle);
            // Confirms that the zoom really put the start of the route outside the view, which is
            // the case under test.
            QVERIFY(!shown.inside(0));
        }
        shown.picture.render(&image);
        const int x = int(centre.x()), y = int(centre.y());
        // A thin level line can fall on the border of two pixel rows, so the row above is accepted
        // too.
        QCOMPARE(bluish(image.pixel(x, y)) || bluish(image.pixel(x, y - 1)), crossesCentre);
    }

    // The numbers of the dots: all where the dots stand apart, thinned where they crowd (each
    // kept number on its own room, the first of the crowd kept), none beyond the limit.
    void numbersThinOutWhereDotsCrowd_data() {
        QTest::addColumn<int>("dots");
        QTest::addColumn<double>("spacing");  // pixels between neighbouring dots
        QTest::addColumn<bool>("thinned");
        QTest::newRow("apart") << 12 << 40.0 << false;
        QTest::newRow("crowded") << 12 << 2.0 << true;
        QTest::newRow("over the limit") << int(numberLimit) + 1 << 40.0 << true;
    }
    void numbersThinOutWhereDotsCrowd() {
        QFETCH(int, dots);
        QFETCH(double, spacing);
        QFETCH(bool, thinned);
        std::vector<int> rows;
        std::vector<QPointF> pixels;
        for (int i = 0; i < dots; ++i) {
            rows.push_back(i);
            pixels.push_back(QPointF(10 + i * spacing, 10 + i * spacing));
        }
        const std::vector<PlacedNumber> numbers = placeNumbers(rows, pixels, QFontMetricsF(QFont()));
        if (!thinned) QCOMPARE(numbers.size(), size_t(dots));
        if (thinned) QVERIFY(numbers.size() < size_t(dots));
        if (dots <= int(numberLimit)) {
            QVERIFY(!numbers.empty());
            QCOMPARE(numbers.front().row, 0);
        }
        for (size_t i = 0; i < numbers.size(); ++i)
            for (size_t j = i + 1; j < numbers.size(); ++j) QVERIFY(!numbers[i].box.intersects(numbers[j].box));
    }

    // A route that jumps about would ink the widget many times over: its points are shown.
    void aScatteredRouteShowsItsPoints() {
        Positions scattered;
        uint32_t seed = 7;
        // A fixed seed and unsigned arithmetic, which wraps by definition, give the same points on
        // each run. The shift drops the low bits, which repeat after short periods in this kind of
        // generator.
        auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
        // Longitudes run from -4 to 6.999 and latitudes from 43 to 47.999, in steps of a
        // thousandth of a degree, so neighbours in the route are usually far apart.
        for (int i = 0; i < 20000; ++i)
            scattered.emplace_back(-4.0f + float(next() % 11000) * 0.001f, 43.0f + float(next() % 5000) * 0.001f);
        Shown shown(scattered);
        QImage image(shown.picture.size(), QImage::Format_ARGB32);
        shown.picture.render(&image);
        // Samples 20 rows, from 100 to 19043, spread over the whole route.
        for (int row = 100; row < 20000; row += 997) {
            const QPointF at = shown.picture.pixelOf(row);
            QVERIFY2(bluish(image.pixel(int(at.x()), int(at.y()))), qPrintable(QString::number(row)));
        }
    }
};

}  // namespace

MIROVAN_UI_TEST_CLASS(RoutePictureTests)

}  // namespace mirovan::uitest

#include "route_picture_test.moc"
