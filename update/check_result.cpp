/*
 * Sums up the update check: one row offering a newer version decides the whole check, and only
 * unreachable or badly answered rows get a text key saying why.
 */
#include "update/check_result.h"

namespace halvorn::update {

// An empty list never clears allAnswered, so it gives kUpToDate.
CheckStatus OverallStatus(std::span<const CheckResult> results) {
    bool allAnswered = true;
    for (const CheckResult& r : results) {
        if (r.outcome == RowOutcome::kNewer) return CheckStatus::kUpdatesAvailable;
        if (!Answered(r.outcome)) allAnswered = false;
    }
    return allAnswered ? CheckStatus::kUpToDate : CheckStatus::kNoInformation;
}

const char* OutcomeTextKey(RowOutcome outcome) {
    switch (outcome) {
        case RowOutcome::kUnreachable:
            return kUnreachableTextKey;
        case RowOutcome::kBadReply:
            return kBadReplyTextKey;
        default:
            return "";
    }
}

}  // namespace halvorn::update
