/*
 * Checks whether a list of currency costs can be paid from the player's balances, and that paying
 * takes the whole list or nothing. Both list functions return None on success or the currency that
 * falls short. Each case runs the check before the payment on the same fresh balances, to show
 * that they agree and that checking spends nothing.
 */
#include "player/ledger/CurrencyHelper.h"
#include "tests/player/ledger/LedgerFixture.h"

namespace ledgertest {
namespace {

using cfg::E_Currency;

cfg::CurrencyStruct C(E_Currency id, int count) {
    cfg::CurrencyStruct c;
    c.Id = id;
    c.Count = count;
    return c;
}

class CurrencyHelperTest : public LedgerFixture {
protected:
    void SetUp() override {
        LedgerFixture::SetUp();
        // The game record exists once Start has loaded the saves, so it is fetched afterwards.
        Start();
        game = SaveDataModule::GameSave();
        ASSERT_NE(game, nullptr);
        game->currencies = {0, 10, 3};  // Exp 0, Coin 10, Token 3
    }
    GameSaveData* game = nullptr;
};

struct CostCase {
    const char* name;
    std::vector<cfg::CurrencyStruct> cost;
    E_Currency expected;
    std::vector<int32_t> after;  // balances after ReduceCurrencyList
};

// Entries of one currency must be summed before they are compared: two costs of 6 coins each fit
// into 10, but together they need 12 and are refused, while 6 + 4 uses up exactly 10.
TEST_F(CurrencyHelperTest, CostListsAreAllOrNothing) {
    const CostCase cases[] = {
        {"empty", {}, E_Currency::None, {0, 10, 3}},
        {"affordable", {C(E_Currency::Coin, 4), C(E_Currency::Token, 3)}, E_Currency::None, {0, 6, 0}},
        {"exact balance", {C(E_Currency::Coin, 10)}, E_Currency::None, {0, 0, 3}},
        {"second entry short", {C(E_Currency::Coin, 4), C(E_Currency::Token, 4)}, E_Currency::Token, {0, 10, 3}},
        {"same currency twice, each within, both not", {C(E_Currency::Coin, 6), C(E_Currency::Coin, 6)},
         E_Currency::Coin, {0, 10, 3}},
        {"same currency twice, summed within", {C(E_Currency::Coin, 6), C(E_Currency::Coin, 4)}, E_Currency::None,
         {0, 0, 3}},
        {"zero and negative entries cost nothing", {C(E_Currency::Coin, 0), C(E_Currency::Token, -5)},
         E_Currency::None, {0, 10, 3}},
        {"missing currency counts as zero", {C(static_cast<E_Currency>(7), 1)}, static_cast<E_Currency>(7),
         {0, 10, 3}},
    };
    for (const CostCase& c : cases) {
        SCOPED_TRACE(c.name);
        // ReduceCurrencyList spends from these balances, so each case starts by restoring them.
        game->currencies = {0, 10, 3};
        EXPECT_EQ(CurrencyHelper::CheckCurrencyList(c.cost), c.expected);
        EXPECT_EQ(game->currencies, (std::vector<int32_t>{0, 10, 3}));  // the check changes nothing
        EXPECT_EQ(CurrencyHelper::ReduceCurrencyList(c.cost), c.expected);
        EXPECT_EQ(game->currencies, c.after);
    }
}

TEST_F(CurrencyHelperTest, SingleChecksAndIcon) {
    EXPECT_TRUE(CurrencyHelper::CheckCurrency(E_Currency::Coin, 10));
    EXPECT_FALSE(CurrencyHelper::CheckCurrency(E_Currency::Coin, 11));
    // Currency 5 lies beyond the three balances and counts as 0, which covers a cost of 0 but not
    // of 1.
    EXPECT_TRUE(CurrencyHelper::CheckCurrency(5, 0));
    EXPECT_FALSE(CurrencyHelper::CheckCurrency(5, 1));
    EXPECT_EQ(CurrencyHelper::GetCurrencyIcon("coin"), "CurrencyIcon/coin.png");
}

}  // namespace
}  // namespace ledgertest
