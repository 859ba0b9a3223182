#pragma once

// The settings of the interference watch, each with the reason for its default. C/N0 in dB-Hz,
// times in seconds, distances in metres.
struct InterferenceThresholds {
    // Baselines.
    // A satellite's signal, or an elevation band's curve, is a baseline after this many epochs with
    // a fix: a few seconds of a settled signal, so a run judges early but not on one reading.
    int baselineSamples = 10;
    // Afterwards a baseline follows slow changes (a satellite rising, the weather) over about this
    // many epochs, so a sudden change of seconds stands out against it.
    int baselineMemory = 120;

    // Jamming: C/N0 falls on most signals of a band at once, the high ones too.
    // Open-sky C/N0 scatters about +-3 dB around a receiver's own baseline; a published detector
    // calls -8 to +6 around it nominal. A median fall of 6 is past that scatter, 10 what ship trials
    // saw under jamming.
    double dropWarning = 6.0;
    double dropCritical = 10.0;
    // Share of a band's signals with a baseline that fall by dropWarning or are lost: a jammer
    // reaches them all, a passing obstacle only some.
    double affectedShare = 0.6;
    // Fewest signals with a baseline a band is judged on: a median of fewer says little.
    int minSignals = 4;
    // Satellites this high are seldom blocked by buildings or trees; when they keep their C/N0 the
    // loss is blockage, not jamming.
    double highElevation = 45.0;
    // Share of a sky quarter's signals (and of the high ones) that must be affected: a blockage
    // leaves at least one quarter that has signals untouched.
    double sectorShare = 0.5;
    // A signal that was tracked this recently and no longer is counts as lost.
    double lostMemory = 30.0;
    // C/N0 a lost signal is taken to have fallen to (near where receivers lose track), and at
    // least dropCritical: losing a tracked signal is a heavy fall whatever it read.
    double lossLevel = 20.0;

    // Spoofing: C/N0 rises above the baselines, is flat across satellites, bands disagree, the
    // position or time jumps.
    // A rise of 6 is past genuine scatter (the published +6 bound); 10 is a spoofer drowning the sky.
    double riseWarning = 6.0;
    double riseCritical = 10.0;
    // Genuine C/N0 spreads 5 to 8 dB across satellites, falling with elevation; one transmitter
    // gives every signal nearly the same level. The spread (standard deviation) of at least
    // flatSignals signals spanning flatElevationSpan degrees of elevation. In whole dB-Hz, as NMEA
    // sends them, one transmitter's signals spread by 0 to 1 from rounding and noise; receivers
    // with a compressed scale (older ones reading 42 to 46 on every satellite) spread by 1.2 and
    // more.
    double flatWarning = 1.1;
    double flatCritical = 0.6;
    int flatSignals = 5;
    double flatElevationSpan = 20.0;
    // Bands disagree: a band has lost this share of its signals while L1 holds or rises by at least
    // bandRise (a spoofer sending L1 only).
    double bandLostShare = 0.7;
    double bandRise = 3.0;
    // A position is judged against the last fix: it may be off by the noise of two fixes plus what
    // the receiver could cover at the faster of the two reported speeds plus speedMargin. The noise
    // is positionNoise at an HDOP of 1 and grows with the worse HDOP of the two fixes, as position
    // errors do (a fix of four weak satellites at HDOP 4 strays by hundreds of metres).
    double positionNoise = 50.0;
    double speedMargin = 3.0;
    // Drift: the position's own velocity over driftWindow seconds (a line fitted to the fixes)
    // against the mean reported velocity, beyond what the scatter of either explains. Fix noise
    // over ten seconds is well under 1 m/s.
    double driftWindow = 10.0;
    double driftWarning = 2.5;
    double driftCritical = 5.0;
    // Time: UTC must advance as the arrival clock does; line delays stay well under a second.
    double timeWarning = 1.5;
    double timeCritical = 5.0;
    // A position or time that stepped stays suspect at most this long, then it is the reference
    // again: a receiver correcting its clock once (a new leap-second count) is not spoofed for good.
    double jumpHold = 30.0;

    // Events.
    // One bad epoch is no event: suspicion must hold this long (and openEpochs epochs) before an
    // event opens; it closes after clearSeconds (and clearEpochs epochs) without suspicion.
    double openSeconds = 2.0;
    int openEpochs = 3;
    double clearSeconds = 8.0;
    int clearEpochs = 5;
    // A fix lost or regained this long around an event belongs to it.
    double fixContext = 60.0;
};
