#!/bin/sh
# Installs those of the Debian packages named (pkg or pkg:arch) that are not
# installed yet, and nothing when all are.  Runs apt-get as root, or through
# sudo.  Used by the fuzzing and ARM targets for what they need beyond
# install-deps.sh.
set -eu
missing=""
for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" \
        || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

echo "velkarn: installing$missing" >&2
if [ "$(id -u)" -eq 0 ]; then
    sudo=""
else
    sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
# shellcheck disable=SC2086
$sudo apt-get install -y -qq --no-install-recommends $missing >/dev/null
