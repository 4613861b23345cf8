// The reference controller's display ("ui") and sound-dose ("dose") sections. The display
// settings belong to every group preset as well; the dose record is the adapter's alone, and a
// dose of 0 resets the controller's daily dose. Queries store what differs and notify nobody.
#include "Adapter.h"
#include "FieldChanges.h"

namespace
{
constexpr const char* kUiSection = "ui";
constexpr const char* kDoseSection = "dose";

using fieldchanges::differs;
using fieldchanges::takeIfDiffers;

Z120UiSettings uiFrom (const juce::var& section)
{
    Z120UiSettings fresh;
    const jsonsection::Reader reader (section);
    reader.read ("ledBr", fresh.ledBr);
    reader.read ("screenSaverT", fresh.screenSaverT);
    reader.read ("ledSync", fresh.ledSync);
    return fresh;
}

Z120DoseSettings doseFrom (const juce::var& section)
{
    Z120DoseSettings fresh;
    const jsonsection::Reader reader (section);
    reader.read ("dose", fresh.dose);
    reader.read ("stand", fresh.stand);
    reader.read ("weight", fresh.weight);
    return fresh;
}
} // namespace

bool Adapter::queryUi()
{
    const auto section = querySection (kUiSection);
    if (! section)
        return false;

    // A key missing from the reply counts as its default, so it can change the stored field.
    const auto fresh = uiFrom (*section);
    bool changed = false;
    ui.update ([&] (Z120UiSettings& stored) {
        changed |= takeIfDiffers (stored.ledBr, fresh.ledBr);
        changed |= takeIfDiffers (stored.screenSaverT, fresh.screenSaverT);
        changed |= takeIfDiffers (stored.ledSync, fresh.ledSync);
    });
    return changed;
}

void Adapter::setUi (const Z120UiSettings& settings, bool force)
{
    const auto stored = ui.get();

    jsonsection::Writer members;
    members.addIf (force || settings.ledBr != stored.ledBr, "ledBr", settings.ledBr);
    members.addIf (force || settings.ledSync != stored.ledSync, "ledSync", settings.ledSync);
    members.addIf (force || settings.screenSaverT != stored.screenSaverT, "screenSaverT", settings.screenSaverT);

    if (! sendSection (kUiSection, members))
        return;
    ui.set (settings);
    if (auto* l = link.load())
        l->storeActiveGroupUi (settings);
}

bool Adapter::queryDose()
{
    const auto section = querySection (kDoseSection);
    if (! section)
        return false;

    const auto fresh = doseFrom (*section);
    bool changed = false;
    dose.update ([&] (Z120DoseSettings& stored) {
        changed |= takeIfDiffers (stored.dose, fresh.dose);
        changed |= takeIfDiffers (stored.stand, fresh.stand);
        changed |= takeIfDiffers (stored.weight, fresh.weight);
    });
    return changed;
}

void Adapter::setDose (const Z120DoseSettings& settings, bool force)
{
    const auto stored = dose.get();

    jsonsection::Writer members;
    // A dose of 0 resets the controller's daily dose, so it always goes; forcing never sends
    // an unchanged dose, which would overwrite what the controller metered meanwhile.
    members.addIf (differs (settings.dose, stored.dose) || settings.dose == 0.0, "dose", settings.dose);
    members.addIf (force || settings.weight != stored.weight, "weight", settings.weight);
    members.addIf (force || settings.stand != stored.stand, "stand", settings.stand);

    if (! sendSection (kDoseSection, members))
        return;
    dose.set (settings);
}
