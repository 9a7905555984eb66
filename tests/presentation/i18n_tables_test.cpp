// The shipped translation tables: every supported language is complete and consistent.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/resources.h"
#include "presentation/i18n_manager.h"
#include "presentation/localization_table.h"

namespace {

namespace fs = std::filesystem;

// Collects placeholders with their repeats but without their order, so "{0} of {1}" and "{1}
// jours, {0}" compare equal while a dropped or doubled one does not.
std::multiset<std::string> Placeholders(const std::string& text) {
    // "{" digits "}"
    std::multiset<std::string> found;
    for (size_t open = text.find('{'); open != std::string::npos; open = text.find('{', open + 1)) {
        size_t end = open + 1;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        // At least one digit is required, so "{}" and "{name}" yield nothing; the bounds check
        // covers text that ends inside a placeholder.
        if (end > open + 1 && end < text.size() && text[end] == '}')
            found.insert(text.substr(open, end - open + 1));
    }
    return found;
}

class ShippedTables : public ::testing::Test {
protected:
    void SetUp() override {
        // Load() answers with the number of tables it read, so one missing or broken language
        // stops the test here.
        ASSERT_EQ(table_.Load(resources_, I18NManager::kTableFolder, I18NManager::suportLanguages),
                  static_cast<int>(I18NManager::suportLanguages.size()));
        english_ = table_.GetTable("English");
        ASSERT_NE(english_, nullptr);
    }
    // Reads the real assets of the source tree, not tables made up for the test.
    engine::Resources resources_{{fs::path(KX_SOURCE_DIR) / "assets"}};
    LocalizationTable table_;
    const LocalizationTable::Table* english_ = nullptr;
};

TEST_F(ShippedTables, EveryLanguageHasEveryKeyWithTheSamePlaceholders) {
    for (const std::string& language : I18NManager::suportLanguages) {
        SCOPED_TRACE(language);
        const LocalizationTable::Table* table = table_.GetTable(language);
        ASSERT_NE(table, nullptr);
        // Equal sizes, together with finding every English key below, mean the key sets are
        // identical; a surplus key would show up only here.
        EXPECT_EQ(table->size(), english_->size());
        for (const auto& [key, text] : *english_) {
            auto it = table->find(key);
            if (it == table->end()) {
                // Reports the key and carries on, so one run lists all the gaps and the end
                // iterator is not dereferenced.
                ADD_FAILURE() << "missing " << key;
                continue;
            }
            EXPECT_FALSE(it->second.empty()) << key;
            EXPECT_EQ(Placeholders(it->second), Placeholders(text)) << key;
        }
    }
}

// Month names live under the keys "1" to "12". They are gathered in a set, so two months sharing a
// name would leave 11 entries instead of 12.
TEST_F(ShippedTables, KeysTheGameLooksUpExistAndMonthsAreDistinct) {
    // Keep this list in step with the keys that code asks for by name; a renamed key would
    // otherwise surface only as raw key text on screen.
    const std::vector<std::string> used = {
        "option.quitGame",         "option.dealTip",  "menu.magic_fail", "menu.videoUnavailable",
        "menu.getReward",          "menu.dailyLogin", "daily.solved",    "daily.unsolved",
        "statistice.resetConfirm", "option.10037",
    };
    for (const std::string& key : used) EXPECT_TRUE(english_->count(key)) << key;
    for (const std::string& language : I18NManager::suportLanguages) {
        const LocalizationTable::Table* table = table_.GetTable(language);
        ASSERT_NE(table, nullptr);
        std::set<std::string> months;
        for (int m = 1; m <= 12; ++m) {
            auto it = table->find(std::to_string(m));
            ASSERT_NE(it, table->end()) << language << " month " << m;
            months.insert(it->second);
        }
        EXPECT_EQ(months.size(), 12u) << language;
    }
    // Translations really differ from English where the words do.
    EXPECT_NE(table_.GetTable("French")->at("option.quitGame"), english_->at("option.quitGame"));
    EXPECT_NE(table_.GetTable("Japanese")->at("3"), english_->at("3"));
}

}  // namespace
