/*
 * Passes advertisement calls made through the door on to the static functions of AdsUtils, using
 * one object without state of its own.
 */
#include "services/ads/AdsStartup.h"

#include "framework/core/AdsDoor.h"
#include "services/ads/AdsUtils.h"

namespace {

class AdsFacade final : public Quarn::IAdsService {
public:
    void InitAdsUtil() override { Quarn::AdsUtils::InitAdsUtil(); }
    void OpenAds(const std::string& adsEventName, const std::string& adsID, std::function<void(bool)> closeCallback,
                 const std::string& adsEventValue) override {
        Quarn::AdsUtils::OpenAds(adsEventName, adsID, std::move(closeCallback), adsEventValue);
    }
    void ShowInsertAD() override { Quarn::AdsUtils::ShowInsertAD(); }
};

AdsFacade& Facade() {
    // A function-local static is built on first use and lives until the program exits, so the
    // address given to the door does not dangle.
    static AdsFacade f;
    return f;
}

}  // namespace

namespace AdsStartup {
void Install() { Quarn::AdsDoor::Open(&Facade()); }
void ResetForTests() {
    Quarn::AdsDoor::Open(nullptr);
    Quarn::AdsUtils::ResetForTests();
}
}  // namespace AdsStartup
