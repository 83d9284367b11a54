/* The header every program compile uses first: it makes the run-time
   libraries known, so that the modules that define the routines generated
   code calls are pulled in by need. */
/*** beginheader */
#use "INTMATH.LIB"
#use "LONGMATH.LIB"
#use "RUNTIME.LIB"
#use "FLOAT.LIB"
#use "STDIO.LIB"
/* The compiler's intrinsics that no library defines: declared and not
   defined, the compiler makes their code in place. ipset and ipres are the
   Corvid's interrupt priority instructions. */
int CofuncMaxInstance();
#ifdef TARGETCPU
#if TARGETCPU == CRV
void ipset(int priority);
void ipres();
#endif
#endif
/* A program compiled for the debugger on a kernel brings the routine its
   watches end in, whether or not it calls the routine itself. Without a
   kernel no processor is named, and the library's modules cannot be read. */
#if DEBUG_RST
#ifdef TARGETCPU
#precompile ReturnWatchValue
#endif
#endif
/*** endheader */
