// The help window's texts and the rules that need no window: the numbered
// help topics, their sorted list and the keyword search, the credits and the
// about text. Texts are UTF-8.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace kw {

struct ParamInfo;

// Help numbers run from 0 to 100; a panel control carries its number as its
// help context, and the search starts from the topic of the focused control.
inline constexpr int HelpTopicSlots = 101;

struct HelpTopic {
    std::string name; // "" for an empty slot
    std::string description;
};
using HelpTopicTable = std::array<HelpTopic, HelpTopicSlots>;

// Slots 0..77 empty, 78..100 the program's topics.
void fillHelpTopics(HelpTopicTable& topics);

// The names of every filled slot, sorted alphabetically without regard to
// letter case.
std::vector<std::string> sortedTopicNames(const HelpTopicTable& topics);

// The entry a keyword selects: the first whose name, upper-cased, is not less
// than the upper-cased keyword (by character code), else the last entry;
// -1 for an empty list. The list is never filtered.
int keywordEntry(const std::vector<std::string>& names, std::string_view keyword);

// The description of the first slot named `name`, "" when none is.
std::string topicDescription(const HelpTopicTable& topics, std::string_view name);

// The parameters a keyword names by their panel controls: the keyword, with
// letter case, line breaks, underscores and runs of spaces not counted, is a
// control's printed name ("Key Follow" names VCF, ENV-1 and ENV-2 KEY
// FOLLOW), its description ("VCF key follow"), its name in the oscillator's
// list or its control name ("VCF_Keyfollow"). None when the keyword is a
// topic's name, so every topic is still found by its own name, and none for
// a single letter, where typing a topic's name starts. Tone
// parameters first, each table in number order.
std::vector<const ParamInfo*> keywordParams(const HelpTopicTable& topics, std::string_view keyword);

// What the search shows for those parameters: each one's title, what it does
// and its range, a blank line between two.
std::string paramsDescription(const std::vector<const ParamInfo*>& params);

// The name of topic `number`, "" for an empty slot or a number outside 0..100.
std::string topicName(const HelpTopicTable& topics, int number);

// The credits: who or what gave what. Empty slots are not listed.
struct Credit {
    std::string_view contributor; // "" for an empty slot
    std::string_view contribution;
};
inline constexpr int CreditSlots = 16;
const std::array<Credit, CreditSlots>& CreditsTable();
// The slots of the filled rows, in slot order: what the credits list shows.
std::vector<int> listedCredits();

// The about page's text, every line ended by a carriage return and a line feed.
std::string aboutText();

} // namespace kw
