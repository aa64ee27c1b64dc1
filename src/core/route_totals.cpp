#include "core/route_totals.h"

#include <algorithm>

#include "core/itinerary.h"
#include "core/sphere.h"

namespace mirovan {

void AscentCounter::add(double metres) {
    if (!reference_) {
        reference_ = metres;
        return;
    }
    if (metres > *reference_ + threshold_) {
        ascent_ += metres - *reference_;
        reference_ = metres;
    } else if (metres < *reference_ - threshold_) {
        descent_ += *reference_ - metres;
        reference_ = metres;
    }
}

namespace {

SphericalPosition positionOf(const Itinerary& itinerary, int32_t i) {
    return SphericalPosition(LonLat{itinerary.longitudeAt(i), itinerary.latitudeAt(i)});
}

}  // namespace

RouteTotals routeTotals(const Itinerary& itinerary, int32_t first, int32_t end, double thresholdMetres) {
    RouteTotals totals;
    const int32_t count = itinerary.count();
    first = std::max(first, 0);
    end = end < 0 ? count : std::min(end, count);
    if (first >= end) return totals;
    AscentCounter counter(thresholdMetres);
    for (int32_t part = itinerary.partOf(first); part >= 0 && part < itinerary.partCount(); ++part) {
        const int32_t from = std::max(first, itinerary.partStart(part));
        const int32_t to = std::min(end, itinerary.partEnd(part));
        if (from >= to) break;
        ++totals.partCount;
        counter.restart();
        SphericalPosition previous = positionOf(itinerary, from);
        for (int32_t i = from; i < to; ++i) {
            if (i > from) {
                const SphericalPosition here = positionOf(itinerary, i);
                totals.lengthMetres += centralAngle(previous, here) * earthRadiusMetres;
                previous = here;
            }
            const std::optional<double> height = itinerary.heightAt(i);
            if (!height) continue;
            ++totals.heightCount;
            counter.add(*height);
            totals.highestMetres = std::max(totals.highestMetres.value_or(*height), *height);
            totals.lowestMetres = std::min(totals.lowestMetres.value_or(*height), *height);
        }
    }
    totals.ascentMetres = counter.ascent();
    totals.descentMetres = counter.descent();
    return totals;
}

std::vector<double> distancesAlong(const Itinerary& itinerary) {
    std::vector<double> along(size_t(std::max(itinerary.count(), 0)));
    double sum = 0;
    for (int32_t part = 0; part < itinerary.partCount(); ++part) {
        const int32_t from = itinerary.partStart(part);
        SphericalPosition previous = positionOf(itinerary, from);
        along[size_t(from)] = sum;
        for (int32_t i = from + 1; i < itinerary.partEnd(part); ++i) {
            const SphericalPosition here = positionOf(itinerary, i);
            sum += centralAngle(previous, here) * earthRadiusMetres;
            along[size_t(i)] = sum;
            previous = here;
        }
    }
    return along;
}

}  // namespace mirovan
