// The floors the race window's figures are measured against (bench/window_figures.sh):
// a bare SDL program with SDL's software renderer and nothing of the game.
//   quirlzug-bare-window present   a 640 x 480 texture uploaded whole and
//                                  presented every frame, 60 a second
//   quirlzug-bare-window react     waits for events; each key press turns
//                                  the picture white or black and presents
//                                  it at once
// Runs until its window is closed or it is killed.
#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    const bool react = argc > 1 && std::strcmp(argv[1], "react") == 0;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("bare window", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480, 0);
    SDL_Renderer* renderer = window != nullptr ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    SDL_Texture* texture = renderer != nullptr ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                                   SDL_TEXTUREACCESS_STREAMING, 640, 480)
                                               : nullptr;
    if (texture == nullptr) return 1;
    std::vector<uint32_t> picture(640 * 480, 0xFF000000u);
    const auto present = [&] {
        SDL_UpdateTexture(texture, nullptr, picture.data(), 640 * 4);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
    };
    present();
    uint32_t frame = 0;
    uint64_t next = SDL_GetTicks64();
    for (;;) {
        SDL_Event event;
        if (react) {
            if (SDL_WaitEvent(&event) == 0) return 1;
            if (event.type == SDL_QUIT) return 0;
            if (event.type == SDL_KEYDOWN) {
                const uint32_t colour = picture[0] == 0xFF000000u ? 0xFFFFFFFFu : 0xFF000000u;
                std::fill(picture.begin(), picture.end(), colour);
                present();
            }
            continue;
        }
        while (SDL_PollEvent(&event) != 0)
            if (event.type == SDL_QUIT) return 0;
        picture[(frame * 7919u) % picture.size()] ^= 0x00FFFFFFu;  // a pixel changes, as a worm's step
        ++frame;
        present();
        next += 1000 / 60 + (frame % 3 == 0 ? 1 : 0);
        const uint64_t now = SDL_GetTicks64();
        if (next > now) SDL_Delay(uint32_t(next - now));
    }
}
