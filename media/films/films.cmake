# filled by the films generator
