#!/bin/sh
# Starts the program from its installed folder, as scripts/run.sh does from the build folder:
# the base database is made first when the configured file does not exist yet (embedded
# Firebird, in the user's data folder by default).
lib="$(dirname "$(readlink -f "$0")")/../lib/ribbota3"
"$lib/make-base-db" --if-missing || echo "ribbota3: the database could not be prepared" >&2
exec "$lib/ribbota3" "$@"
