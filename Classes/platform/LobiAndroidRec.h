// LobiAndroidRec: gameplay-video recording and posting operations of the Lobi
// recording SDK, one static wrapper over one static method of its
// engine-integration class (class path: BELLORY_LOBI_REC_CLASS) each. A missing
// class or method returns false, 0 or NO_ERROR (nothing for void operations),
// after the log line the operation has. No screen records or posts videos.
#pragma once

#include <cstdint>

class LobiAndroidRec {
public:
    // Results of checkError.
    static constexpr std::int32_t NO_ERROR = 0;
    static constexpr std::int32_t ERROR_BAD_ENCODER_CONNECTION =
        static_cast<std::int32_t>(0x80000001u);
    static constexpr std::int32_t ERROR_FAILED_TO_LOAD_NATIVE_LIBRARY =
        static_cast<std::int32_t>(0x80000002u);

    // Passed to and from Java as its integer value, unchanged (a value the SDK
    // reports that has no name here survives the round trip).
    enum class LiveWipeStatus : std::int32_t {
        NONE = 0,
        IN_CAMERA = 1,
        ICON = 2,
    };

    static void setRecorderSwitch(bool enabled);
    static bool getRecorderSwitch();
    // The native verbs differ from Java's: start/stop/resume/pauseRecording.
    static void startCapturing();
    static void stopCapturing();
    static void resumeCapturing();
    static void pauseCapturing();
    static bool isFaceCaptureSupported();
    static void setLiveWipeStatus(LiveWipeStatus status);
    static LiveWipeStatus getLiveWipeStatus();
    static void setWipeSquareSize(int size);
    static int getWipeSquareSize();
    static void setWipePosition(int x, int y);
    static int getWipePositionX();
    static int getWipePositionY();
    static void setMicEnable(bool enabled);
    static void setMicVolume(double volume);
    static void setGameSoundVolume(double volume);
    static void setHideFaceOnPreview(bool hide);
    static void setPreventSpoiler(bool prevent);
    static void setCapturePerFrame(int frames);
    static void setStickyRecording(bool sticky);
    static bool hasMovie();
    static bool isSupported();
    static int checkError();
    static bool isCapturing();
    static bool isPaused();
    // Java: "openPostVideoActivity"; its result is dropped. The four-argument form
    // passes "" as the fifth.
    static void presentLobiPostWithTitle(const char* title, const char* description,
                                         long long score, const char* category, const char* extra);
    static void presentLobiPostWithTitle(const char* title, const char* description,
                                         long long score, const char* category);
    // Java: "openLobiPlayActivity"; its result is dropped.
    static void presentLobiPlay();
    static void presentLobiPlay(const char* userExid);
    static void presentLobiPlay(const char* userExid, const char* category, bool justPosted,
                                const char* extra);
    // Java: "openLobiPlayActivityWithEventFields"; its result is dropped.
    static void presentLobiPlayWithEventFields(const char* eventFields);
    static void initOpenSLAudio(int streamType);
    static void setSecretMode(bool secret);
    static void setLoggingEnable(bool enabled);
    static bool removeUnretainedVideo();
    static int uploadQueueCount();
    static void removeAllUploadingVideos();
};
