# shellcheck shell=bash
# The user's cache folder for colour-bands, shared by every clone:
# COLOUR_BANDS_CACHE where set, else colour-bands/ in XDG_CACHE_HOME or
# ~/.cache. What is kept there is named by what it was made from.
# shellcheck disable=SC2034 # read by the scripts that source this
cache_folder=${COLOUR_BANDS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/colour-bands}
