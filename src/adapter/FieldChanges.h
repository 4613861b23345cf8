#pragma once

// What a reply or a request changes in a stored record, field by field.
namespace fieldchanges
{
// Values that do not compare equal differ: a NaN differs from everything, itself included.
template <class Field>
bool differs (const Field& a, const Field& b)
{
    return ! (a == b);
}

// Assigns `value` to `field` when they differ; true then.
template <class Field>
bool takeIfDiffers (Field& field, const Field& value)
{
    if (! differs (field, value))
        return false;
    field = value;
    return true;
}
} // namespace fieldchanges
