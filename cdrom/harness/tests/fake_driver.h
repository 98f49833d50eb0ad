#pragma once
// A stand-in for the driver's two entries that speaks the DOS program's protocol as the
// real driver does: registration writes the device header, dispatch takes the function
// from the word the DOS program pushed, puts the caller's AX back and writes its carry
// into the FLAGS word of the INT 2Fh frame. It answers 00h (one drive, E:) and 0Bh, and
// carry with AX = 1 to everything else. It records what it saw.
#include <cstdint>
#include <vector>

#include "harness.h"
#include "ntvdm/ntvdm.h"

struct FakeDriver {
    bool registrationFails = false;

    int registrations = 0;
    vdm_host::Registers registerRegs;
    struct Dispatch {
        vdm_host::Registers regs;
        uint16_t stack[4];   // SS:SP: caller's AX, then IP, CS, FLAGS of the frame
    };
    std::vector<Dispatch> dispatches;

    vdmcdrom_harness::Driver Entries() {
        return {[this] { Register(); }, [this] { Dispatch(); }};
    }

    void Register() {
        ++registrations;
        registerRegs = vdm_host::Regs();
        if (registrationFails) {
            setCF(1);
            return;
        }
        uint8_t* header = MGetVdmPointer(uint32_t{getCX()} << 16 | getDX(), 22, 0);
        header[0x14] = 5;   // E:
        header[0x15] = 1;
        setCF(0);
    }

    void Dispatch() {
        uint8_t* sp = MGetVdmPointer(uint32_t{getSS()} << 16 | getSP(), 8, 0);
        struct Dispatch d{vdm_host::Regs(), {}};
        for (int i = 0; i < 4; ++i) d.stack[i] = static_cast<uint16_t>(sp[2 * i] | sp[2 * i + 1] << 8);
        dispatches.push_back(d);
        const uint16_t callerAx = d.stack[0];
        setAX(callerAx);
        setCF(0);
        switch (callerAx & 0xFF) {
        case 0x00:   // drive count
            setBX(1);
            setCX(4);
            break;
        case 0x0B:   // drive check
            setAX(getCX() == 4 ? 0x5AD4 : 0);
            setBX(0xADAD);
            break;
        default:
            setAX(1);
            setCF(1);
        }
        sp[6] = static_cast<uint8_t>((sp[6] & ~1) | (getCF() & 1));
    }
};
