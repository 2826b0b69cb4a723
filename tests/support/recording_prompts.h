#pragma once

// The prompts double: answers questions from queues (cancel when empty) and
// records every text asked or shown.

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "panels/prompts.h"

namespace halvorn::testing {

class RecordingPrompts : public IPrompts {
public:
    bool Confirm(std::string_view textId) override {
        asked.emplace_back(textId);
        if (answers.empty()) return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void Inform(std::string_view textId, std::optional<int> arg) override {
        shown.emplace_back(textId);
        args.push_back(arg);
    }
    Answer Ask(std::string_view textId) override {
        asked.emplace_back(textId);
        if (choices.empty()) return Answer::kCancel;
        const Answer answer = choices.front();
        choices.pop_front();
        return answer;
    }

    // Every text shown, with its argument when it had one ("message_text_16 4").
    std::vector<std::string> Told() const {
        std::vector<std::string> told;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            told.push_back(i < args.size() && args[i] ? shown[i] + " " + std::to_string(*args[i])
                                                      : shown[i]);
        }
        return told;
    }
    void ClearShown() {
        shown.clear();
        args.clear();
    }

    std::deque<bool> answers;    // for Confirm
    std::deque<Answer> choices;  // for Ask
    std::vector<std::string> asked;
    std::vector<std::string> shown;
    std::vector<std::optional<int>> args;
};

}  // namespace halvorn::testing
