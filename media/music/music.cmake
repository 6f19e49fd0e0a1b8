# filled by the music generator
