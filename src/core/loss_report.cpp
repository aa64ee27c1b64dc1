#include "core/loss_report.h"

#include <utility>

#include "core/code_page.h"

namespace mirovan {
namespace {

thread_local std::vector<Loss> currentLosses;

// The texts of each kind, for one and for several; "%1" is the count, "%2" the limit, "%3" the
// format's name or the reason.
struct LossTexts {
    LossKind kind;
    LengthUnit unit;
    TextId one;
    TextId several;
};

constexpr LossTexts lossTexts[] = {
    {LossKind::lettersLost, LengthUnit::none, TextId::nameLostLetters, TextId::namesLostLetters},
    {LossKind::namesCut, LengthUnit::bytes, TextId::nameCutToBytes, TextId::namesCutToBytes},
    {LossKind::namesCut, LengthUnit::characters, TextId::nameCutToCharacters, TextId::namesCutToCharacters},
    {LossKind::waypointsBeyondLimit, LengthUnit::none, TextId::waypointBeyondLimit, TextId::waypointsBeyondLimit},
    {LossKind::heightsLeftOut, LengthUnit::none, TextId::heightLeftOut, TextId::heightsLeftOut},
    {LossKind::timesLeftOut, LengthUnit::none, TextId::timeLeftOut, TextId::timesLeftOut},
    {LossKind::partsJoined, LengthUnit::none, TextId::partJoined, TextId::partsJoined},
    {LossKind::sideWaypointsLeftOut, LengthUnit::none, TextId::sideWaypointLeftOut, TextId::sideWaypointsLeftOut},
    {LossKind::pointsOutsideTiles, LengthUnit::none, TextId::pointOutsideTiles, TextId::pointsOutsideTiles},
    {LossKind::sideWaypointsTooFar, LengthUnit::none, TextId::sideWaypointTooFar, TextId::sideWaypointsTooFar},
    {LossKind::pointTypesLeftOut, LengthUnit::none, TextId::pointTypeLeftOut, TextId::pointTypesLeftOut},
};

void replaceAll(std::string& text, std::string_view placeholder, std::string_view value) {
    for (size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
}

}  // namespace

void reportLoss(LossKind kind, uint64_t count, uint64_t limit, LengthUnit unit, TextId why) {
    if (count == 0) return;
    for (Loss& loss : currentLosses) {
        if (loss.kind == kind && loss.limit == limit && loss.unit == unit && loss.why == why) {
            loss.count += count;
            return;
        }
    }
    currentLosses.push_back({kind, count, limit, unit, why});
}

void clearLossReport() { currentLosses.clear(); }

std::vector<Loss> takeLossReport() { return std::exchange(currentLosses, {}); }

std::string lossText(const Loss& loss, std::string_view formatName) {
    std::string result;
    for (const LossTexts& row : lossTexts) {
        const LengthUnit unit = loss.kind == LossKind::namesCut ? loss.unit : LengthUnit::none;
        if (row.kind == loss.kind && row.unit == unit) result = text(loss.count == 1 ? row.one : row.several);
    }
    replaceAll(result, "%1", std::to_string(loss.count));
    replaceAll(result, "%2", std::to_string(loss.limit));
    replaceAll(result, "%3", loss.why != TextId::none ? textWith(loss.why, std::to_string(loss.limit)) : std::string(formatName));
    return result;
}

std::string toCp1252Reporting(std::string_view utf8) {
    if (asciiRunEnd(utf8) == utf8.size()) return std::string(utf8);
    bool lost = false;
    std::string bytes = utf8ToCp1252(utf8, lost);
    if (lost) reportLoss(LossKind::lettersLost);
    return bytes;
}

std::string_view cutUtf8Reporting(std::string_view utf8, size_t limit) {
    const size_t length = utf8CutLength(utf8, limit);
    if (length < utf8.size()) reportLoss(LossKind::namesCut, 1, limit, LengthUnit::bytes);
    return utf8.substr(0, length);
}

}  // namespace mirovan
