#!/usr/bin/env bash
# Installs, from Debian's packages, everything the build, the program and the tests need.
set -euo pipefail

packages=(
    build-essential clang libclang-rt-14-dev cmake ninja-build pkg-config ccache git lld
    juce-modules-source
    libhidapi-dev libcurl4-openssl-dev libssl-dev nlohmann-json3-dev
    libfreetype-dev libfontconfig1-dev libasound2-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    sox xvfb xauth x11-utils procps locales
    fonts-wqy-microhei fonts-open-sans libsecret-1-dev xdg-utils
)

# One quick query of the local package database; the package manager runs only when something
# is missing.
declare -A installed=()
while read -r status name; do
    [ "$status" = "ii" ] && installed["$name"]=1
done < <(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
    [ -n "${installed[$p]:-}" ] || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# One test reads and writes setup numbers under a comma-decimal locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    echo "Generating the de_DE.UTF-8 locale"
    sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    "${sudo_cmd[@]}" localedef -i de_DE -c -f UTF-8 de_DE.UTF-8
fi
