// LobiInterface: the ranking methods of the host activity, one static wrapper
// each. A method the host lacks is not called and the wrapper does nothing.
#pragma once

class LobiInterface {
public:
    // Signs the player up under name when needed, submits score to the ranking
    // numbered board and shows it (the host's screens). Java: "signupAndSendRanking".
    static void signupAndSendRanking(const char* name, int score, int board);
    // Shows the host's ranking. Java: "presentRanking".
    static void presentRanking();
    // Passes both integers in order. Java: "sendRanking".
    static void sendRanking(int first, int second);
};
