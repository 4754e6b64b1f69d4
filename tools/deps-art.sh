#!/usr/bin/env bash
# Installs what the asset tools need (rendering pictures, synthesising sounds) on top
# of the build's own packages. The game's build and tests do not need these.
exec bash "$(dirname "$0")/deps.sh" --art
