/*
 * Feeds sequences of tile clicks to the controller's two partner-picking calls and checks what
 * they leave behind: partner serials in the device models, node states, the pending pair in
 * pairingMonitor and pairingBassUnit, and the number of change notifications. The fixture starts
 * one rig with six devices, and the table of cases runs on it in turn. Because the cases share
 * that rig, the loop resets the pending members and the serials before each one; node states are
 * not reset and carry over.
 */
#include "ControllerTestSupport.h"

#include "devices/DeviceModel.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
using controllertest::ControllerRig;

namespace
{
constexpr uint32_t kMain = 0x420001, kUnit = 0x420002, kMain2 = 0x420003, kPlain = 0x420004, kOther = 0x420005,
                   kSub = 0x420006;
constexpr const char* kFlashing = "layout_flashing_mute";

enum class Pick
{
    wooferSystem,
    syncora,
};

// A woofer-system pair choice and a phase-alignment pair choice share the pending members.
class PartnerPicks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rig.addAdapter (5);
        for (const auto& [id, code] : { std::pair { kMain, "V845B" }, std::pair { kUnit, "N920A" },
                                        std::pair { kMain2, "V825A" }, std::pair { kPlain, "V810A" },
                                        std::pair { kOther, "V835A" }, std::pair { kSub, "T630A" } })
            rig.addDevice (id, code);
        ASSERT_TRUE (rig.start());
        rig.passes (10);
        ASSERT_EQ (rig.nodes().size(), 6u);
        rig.controller->systemChanged.addChangeListener (&rig.systemChanged);
        rig.dispatch();
        // Discovery may notify too; the dispatch above delivers what is still queued, so counting
        // starts from a quiet system.
        rig.systemChanged.count = 0;
    }

    void TearDown() override { rig.controller->systemChanged.removeChangeListener (&rig.systemChanged); }

public:
    // Id 0 stands for "no tile" and gives null, both for a click on nothing and for a pending
    // member expected to be empty. The helpers are public because the table's lambdas reach model
    // through a PartnerPicks reference, which protected access from the derived test class would
    // refuse.
    NodeRecord* node (uint32_t id) { return id == 0 ? nullptr : rig.node (id).get(); }
    // There is no null check, so pass only ids of devices the rig has taken in, not 0.
    DeviceModel& model (uint32_t id) { return *node (id)->model(); }
    // Partners are stored as decimal text: 0x420002 becomes "4325378".
    static juce::String serial (uint32_t id) { return juce::String ((juce::int64) id); }

    bool click (Pick pick, uint32_t id)
    {
        // The Syncora pick's outcome is not reported here, so its cases expect true for each
        // click, even an ignored one.
        bool result = true;
        if (pick == Pick::wooferSystem)
            result = rig.controller->pickWooferSystemPartner (node (id));
        else
            rig.controller->pickSyncoraPartner (node (id));
        rig.dispatch();
        return result;
    }

    ControllerRig rig;
};

TEST_F (PartnerPicks, PairChoicesStepByStep)
{
    struct Case
    {
        const char* name;
        Pick pick;
        // Runs after the serials are cleared and before counting starts, so links set here cost no
        // change. An empty function is skipped.
        std::function<void (PartnerPicks&)> before;
        std::vector<std::pair<uint32_t, bool>> clicks;   // tile and the pick's answer
        std::map<uint32_t, juce::String> partners;       // woofer-system or phase partner afterwards
        std::map<uint32_t, juce::String> states;
        // 0 expects a null member.
        uint32_t pendingMonitor, pendingBassUnit;
        int changes;
    };
    const Case cases[] {
        { "main unit, then woofer extension: linked, the main unit stays pending",
          Pick::wooferSystem, {}, { { kMain, true }, { kUnit, true } },
          { { kMain, serial (kUnit) }, { kUnit, serial (kMain) } }, { { kMain, "layout" }, { kUnit, kFlashing } },
          kMain, kUnit, 2 },
        { "woofer extension, then main unit: old links of either half emptied, both linked",
          Pick::wooferSystem,
          [] (PartnerPicks& t) {
              // These links are one-sided: kOther names kUnit and kPlain names kMain2, but neither
              // is named back. The pick has to find and empty them from the other end.
              t.model (kOther).setWooferSystemSerial (serial (kUnit));
              t.model (kPlain).setWooferSystemSerial (serial (kMain2));
          },
          { { kUnit, true }, { kMain2, true } },
          { { kUnit, serial (kMain2) }, { kMain2, serial (kUnit) }, { kOther, "" }, { kPlain, "" } },
          { { kUnit, kFlashing }, { kMain2, kFlashing } }, 0, 0, 2 },
        { "a monitor that is no main unit: refused, the pending main unit dropped",
          Pick::wooferSystem, {}, { { kMain, true }, { kPlain, false } }, { { kMain, "" }, { kPlain, "" } },
          { { kMain, "layout" } }, 0, 0, 1 },
        { "a null tile: refused", Pick::wooferSystem, {}, { { 0, false } }, {}, {}, 0, 0, 0 },
        { "Syncora: monitor, then subwoofer",
          Pick::syncora, {}, { { kMain, true }, { kSub, true } },
          { { kMain, serial (kSub) }, { kSub, serial (kMain) } }, { { kMain, kFlashing }, { kSub, kFlashing } }, 0, 0, 2 },
        { "Syncora: subwoofer, then monitor",
          Pick::syncora, {}, { { kSub, true }, { kMain, true } },
          { { kMain, serial (kSub) }, { kSub, serial (kMain) } }, { { kMain, kFlashing }, { kSub, kFlashing } }, 0, 0, 2 },
        { "Syncora: a subwoofer without partner and no monitor pending only flashes",
          Pick::syncora, [] (PartnerPicks& t) { t.model (kSub).setPhaseCalibratedWith ("0"); }, { { kSub, true } },
          { { kSub, "0" } }, { { kSub, kFlashing } }, 0, kSub, 1 },
        { "Syncora: a woofer extension is ignored", Pick::syncora, {}, { { kUnit, true } }, { { kUnit, "" } }, {}, 0, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The first case ends with both members set; left alone, they would make the next case's
        // first click complete a pair instead of starting one.
        rig.controller->pairingMonitor = nullptr;
        rig.controller->pairingBassUnit = nullptr;
        for (auto id : { kMain, kUnit, kMain2, kPlain, kOther, kSub })
        {
            model (id).setWooferSystemSerial ({});
            model (id).setPhaseCalibratedWith ({});
        }
        if (c.before)
            c.before (*this);
        rig.systemChanged.count = 0;
        // States carry over between cases, so the refused tile is compared with its own state at
        // the start of the case, not with a fixed text.
        const auto plainState = node (kPlain)->state();

        for (const auto& [id, answer] : c.clicks)
            EXPECT_EQ (click (c.pick, id), answer) << "tile " << id;

        for (const auto& [id, partner] : c.partners)
            EXPECT_EQ (c.pick == Pick::wooferSystem ? model (id).getWooferSystemSerial() : model (id).getPhaseCalibratedWith(),
                       partner)
                << "partner of " << id;
        for (const auto& [id, state] : c.states)
            EXPECT_EQ (node (id)->state(), state) << "state of " << id;
        EXPECT_EQ (node (kPlain)->state(), plainState) << "a refused tile keeps its state";
        EXPECT_EQ (rig.controller->pairingMonitor, node (c.pendingMonitor));
        EXPECT_EQ (rig.controller->pairingBassUnit, node (c.pendingBassUnit));
        EXPECT_EQ (rig.systemChanged.count, c.changes);
    }
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
