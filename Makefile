# Front door: `make` builds, `make run` builds and starts the launcher under Wine,
# `make test` builds and runs every test tier, `make assets` renders the artwork and music again,
# `make sign` writes a signed copy of the built launcher (the SIGN_* variables: tools/sign.sh).
# Each of them first runs tools/bootstrap.sh, which installs whatever the machine still lacks.
BUILD ?= build
JOBS  ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build bootstrap configure run test assets sign bench clean

all: build

bootstrap:
	@tools/bootstrap.sh

configure: bootstrap
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@tools/run.sh $(BUILD)

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

assets: configure
	@cmake --build $(BUILD) --target assets -j $(JOBS)

# The built exe stays as it is; the signed one is a file of its own.
sign: build
	@tools/sign.sh $(BUILD)/dist/VexmoorRP.exe $(BUILD)/dist/signed/VexmoorRP.exe

bench: build
	@bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD)
