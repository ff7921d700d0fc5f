# Kavrel's entry point. On a fresh machine:
#   make demo   runs the client under Wine against the service emulator
#   make test   installs what is missing, builds everything and runs every test
.PHONY: all setup native native-asan win64 win32 fuzz emulator check-native check-asan check-win32 check-win64 test demo clean

all: native

setup:
	@bash scripts/setup.sh

build/%/build.ninja: CMakePresets.json
	@cmake --preset $* >/dev/null

native: setup build/native/build.ninja
	@cmake --build --preset native
native-asan: setup build/native-asan/build.ninja
	@cmake --build --preset native-asan
win64: setup build/win64/build.ninja
	@cmake --build --preset win64
win32: setup build/win32/build.ninja
	@cmake --build --preset win32
fuzz: setup build/fuzz/build.ninja
	@cmake --build --preset fuzz

check-native: native
	@ctest --preset native
check-asan: native-asan
	@ctest --preset native-asan
# The Windows tests start the native service emulator.
emulator: setup build/native/build.ninja
	@cmake --build --preset native --target kavrel_service_emulator_program
# The release (i686) under 32-bit Wine: the binaries we test are the ones we ship.
check-win32: win32 emulator
	@KAVREL_WINE_BUILD=$(CURDIR)/build/win32 bash scripts/wine-tests.sh
# The x86_64 twin under 64-bit Wine; make test only builds it.
check-win64: win64 emulator
	@KAVREL_WINE_BUILD=$(CURDIR)/build/win64 bash scripts/wine-tests.sh

# Last, a short run of every fuzz target (scripts/fuzz.sh smoke).
test: check-native check-asan check-win32 win64
	@bash scripts/fuzz.sh smoke
	@echo "make test: all passed"

# The real client runs under Wine: the demo needs the release build too.
demo: native win32
	@bash scripts/demo.sh

clean:
	rm -rf build
