# shellcheck shell=bash
# The project's version, as project() in CMakeLists.txt gives it, in
# version. Source this file.
# shellcheck disable=SC2034 # read by the scripts that source this
version=$(sed -n 's/^project(colour_bands VERSION \([0-9.]*\) .*/\1/p' \
    "$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/CMakeLists.txt")
